// Moving between pages and the two modes of the window.
#include <QMenuBar>
#include <set>

#include "config/ini_file.h"
#include "ui/actions.h"
#include "window_fixture.h"

namespace kv::test {
namespace {

// Runs the window with the fixture's defaults.
class NavigationTest : public WindowTest {};

// The sections shown in the bar and in the navigation menu, which must agree.
std::vector<bool> visibleSections(const ui::TformMain& window) {
  // Each section's bar visibility must match the visibility of its miNavigation<i> menu. The
  // returned flags are the bar's.
  std::vector<bool> visible;
  const ui::NavigationBar& bar = window.navigation();
  for (int i = 0; i < bar.sectionCount(); ++i) {
    const auto* menu = window.findChild<QMenu*>(QStringLiteral("miNavigation%1").arg(i));
    EXPECT_EQ(menu->menuAction()->isVisible(), bar.isSectionVisible(i)) << "section " << i;
    visible.push_back(bar.isSectionVisible(i));
  }
  return visible;
}

TEST_F(NavigationTest, DefaultModeShowsOnlyTheFirstSectionAndAdvancedModeAsksFirst) {
  // Default mode shows only the first section, keeps the donations page there, and stores the mode
  // in the settings.
  trigger("aModeEasy");
  ui::NavigationBar& bar = window().navigation();
  QAction* donations = ui::findAction(window(), "aInfoDonations");
  EXPECT_EQ(visibleSections(window()), (std::vector<bool>{true, false, false, false}));
  EXPECT_TRUE(bar.holds(ui::kSectionProgram, donations));
  EXPECT_TRUE(session().settings.ReadSetting("Main\\EasyMode", false));

  // Refusing the warning leaves default mode in place, with the mode checks unchanged.
  asker_->answer("WarningAdvanced", core::Answer::No);
  trigger("aModeAdvanced");
  EXPECT_EQ(visibleSections(window()), (std::vector<bool>{true, false, false, false}));
  EXPECT_TRUE(ui::findAction(window(), "aModeEasy")->isChecked());
  EXPECT_FALSE(ui::findAction(window(), "aModeAdvanced")->isChecked());

  // Accepting shows all four sections and moves donations to the info section. The warning was
  // asked once per attempt.
  asker_->answer("WarningAdvanced", core::Answer::Yes);
  trigger("aModeAdvanced");
  EXPECT_EQ(visibleSections(window()), (std::vector<bool>{true, true, true, true}));
  EXPECT_FALSE(bar.holds(ui::kSectionProgram, donations));
  EXPECT_TRUE(bar.holds(ui::kSectionInfo, donations));
  EXPECT_FALSE(ui::findAction(window(), "aModeEasy")->isChecked());
  EXPECT_FALSE(session().settings.ReadSetting("Main\\EasyMode", true));
  EXPECT_EQ(asker_->asked, (std::vector<std::string>{"WarningAdvanced", "WarningAdvanced"}));

  // Back to Default mode: the donations page joins the first section once.
  trigger("aModeEasy");
  // A second switch to default mode must not add donations to the first section a second time.
  trigger("aModeEasy");
  int held = 0;
  for (QAction* action : bar.actions(ui::kSectionProgram)) held += action == donations;
  EXPECT_EQ(held, 1);
}

TEST_F(NavigationTest, ShowingAPageRebuildsTheActionsMenuFromItsToolbar) {
  auto* actionsMenu = window().menuBar()->findChild<QMenu*>(QStringLiteral("miActions"));
  ASSERT_NE(actionsMenu, nullptr);
  for (ui::Page* page : window().pages()) {
    window().showPage(page);
    EXPECT_EQ(window().currentPage(), page);
    std::vector<QAction*> expected;
    // The actions menu must list the page's toolbar actions in the same order, ignoring separators
    // and submenus.
    for (QAction* action : page->toolBar()->actions())
      if (!action->isSeparator()) expected.push_back(action);
    std::vector<QAction*> shown;
    for (QAction* action : actionsMenu->actions())
      if (!action->isSeparator() && !action->menu()) shown.push_back(action);
    EXPECT_EQ(shown, expected) << page->objectName().toStdString();
    const bool hasContextMenu = page->contextMenu() != nullptr;
    // The expression holds unless the page has a context menu and the actions menu lacks
    // miActionsContext. Pages without a context menu are not checked.
    EXPECT_EQ(actionsMenu->findChild<QMenu*>(QStringLiteral("miActionsContext")) != nullptr && hasContextMenu,
              hasContextMenu)
        << page->objectName().toStdString();
  }
}

TEST_F(NavigationTest, EveryNavigationActionShowsItsPage) {
  std::set<QWidget*> shown;
  for (int section = 0; section < window().navigation().sectionCount(); ++section)
    for (QAction* action : window().navigation().actions(section)) {
      // Every navigation action must show a page that no other action shows, except
      // aInfoDonations. Together the actions must reach every page.
      action->trigger();
      EXPECT_TRUE(shown.insert(window().currentPage()).second || action->objectName() == "aInfoDonations")
          << action->objectName().toStdString() << " shows a page another action shows";
    }
  EXPECT_EQ(shown.size(), window().pages().size());
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

TEST_F(NavigationTest, ClosingSavesTheSettingsAndTheWindowsPlaceForTheNextStart) {
  // Closing writes the settings file. A new window over the same session comes back at the saved
  // size; its position is not compared.
  window().setGeometry(40, 50, 820, 610);
  ASSERT_TRUE(window().close());
  EXPECT_FALSE(config::loadIniFile(data() / "Configuration.ini").sectionNames().empty());

  ui::TformMain again(session());
  EXPECT_EQ(again.geometry().size(), QSize(820, 610));
}

}  // namespace
}  // namespace kv::test
