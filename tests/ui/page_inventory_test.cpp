// Every page as a user sees it: a screenshot of each into the build folder,
// and every visible text carries an object name, which the translator keys on.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

#include "ui/results_model.h"
#include "ui/results_page.h"
#include "window_fixture.h"

namespace kv::test {
namespace {

class PageInventoryTest : public WindowTest {
 protected:
  // Hands WindowTest the single start argument "/advancedmode"; the page walk below covers
  // whatever pages a window started with it offers.
  PageInventoryTest() : WindowTest({"/advancedmode"}) {}

  // Scans and fixes one product the way a user does, so that the pictures
  // show results, fixed items and their backups.
  void scanAndFixOneProduct(const std::string& product) {
    // Rows are read only once both hold: the session reports the scan's end and the results page
    // is no longer busy.
    trigger("aCheckAll");
    ASSERT_TRUE(waitUntil([this] { return session().scanEnded && !window().resultsPage().busy(); }))
        << "the scan did not end";
    // Every check is cleared first, so only the named product's rows are fixed and the pictures
    // show that product alone as fixed.
    trigger("aResultsDeselect");
    ui::TResultsModel& model = window().resultsPage().model();
    // Only top-level rows are searched, since products sit there with their results below them; a
    // name shared by two product rows would check both.
    for (int row = 0; row < model.rowCount(); ++row) {
      const QModelIndex index = model.index(row, 0);
      const auto& node = session().resultsTree.node(model.nodeAt(index));
      if (node.isProduct() && node.name == product) {
        // setData with CheckStateRole acts like a click on the product's box; a false return stops
        // the test before anything is fixed.
        ASSERT_TRUE(model.setData(index, Qt::Checked, Qt::CheckStateRole));
      }
    }
    // The Yes is queued before the trigger because the fix asks for confirmation while the action
    // runs.
    asker_->answer("ResultsFixConfirmation", core::Answer::Yes);
    trigger("aResultsFixSelected");
    // The fix runs on after the trigger returns, so the page's fixing state is polled until it
    // clears.
    ASSERT_TRUE(waitUntil([this] { return !window().resultsPage().fixing(); })) << "the fix did not end";
    ASSERT_FALSE(asker_->told.empty());
    // rfind with position 0 can only return 0 when the last message begins with the text, so this
    // is a prefix test: the product must report exactly two fixed problems.
    ASSERT_EQ(asker_->told.back().rfind("2 problems fixed", 0), 0u) << asker_->told.back();
  }
};

// Why a widget that shows text needs a name it lacks; empty when it has one
// or shows none.
QString unnamedText(const QWidget& widget) {
  // A widget with an object name passes whatever it shows; every check below applies only to
  // unnamed widgets.
  if (!widget.objectName().isEmpty()) return {};
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
  // A tool button that carries a named default action is covered by that action's name; without
  // one it falls through to the button case and its own text counts.
  if (const auto* tool = qobject_cast<const QToolButton*>(&widget))
    if (tool->defaultAction() && !tool->defaultAction()->objectName().isEmpty()) return {};
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) return group->title();
  // Text and placeholder are joined so that either alone marks the field, e.g. an empty field with
  // placeholder "Search" returns "Search".
  if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) return edit->text() + edit->placeholderText();
  // Editors and item views have no single caption, so their class name is returned as the reason,
  // making any unnamed one fail.
  if (qobject_cast<const QTextEdit*>(&widget) || qobject_cast<const QPlainTextEdit*>(&widget) ||
      qobject_cast<const QAbstractItemView*>(&widget))
    return widget.metaObject()->className();
  // Any other widget class, such as a plain container, shows no text of its own and passes.
  return {};
}

// Builds a slash-joined chain from the top-level ancestor down to the widget, using the class name
// where the object name is empty, e.g. an unnamed QLabel in page tabResults of window main gives
// main/tabResults/QLabel.
QString path(const QWidget* widget) {
  QStringList names;
  for (; widget; widget = widget->parentWidget())
    names.prepend(widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                 : widget->objectName());
  return names.join(QLatin1Char('/'));
}

TEST_F(PageInventoryTest, EveryPageIsPicturedAndEveryVisibleTextHasAnObjectName) {
  // Fixing first gives the results and recovery pages real rows and backups to picture.
  scanAndFixOneProduct("FastDial");
  const QString folder = QStringLiteral(KV_SCREENSHOT_DIR);
  // mkpath also succeeds when the folder already exists, so repeated runs overwrite the pictures.
  ASSERT_TRUE(QDir().mkpath(folder));
  // A fixed window size keeps each run's pictures the same size.
  window().resize(1000, 680);
  for (ui::Page* page : window().pages()) {
    window().showPage(page);
    const QString name = page->objectName();
    // Each picture is named after the page's object name, so renaming a page renames its
    // screenshot.
    EXPECT_TRUE(window().grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
    // Each page must hold visible, non-empty labels named after the page plus Title and plus
    // Purpose, e.g. tabRecoveryTitle.
    for (const char* part : {"Title", "Purpose"}) {
      const auto* label = page->findChild<QLabel*>(name + QLatin1String(part));
      EXPECT_TRUE(label && label->isVisible() && !label->text().isEmpty())
          << name.toStdString() << " shows no " << part;
    }

    // The whole window is searched, not just the page, so toolbars and bars around the page are
    // checked again on every page; isVisibleTo skips widgets hidden while this page shows.
    for (const QWidget* widget : window().findChildren<QWidget*>()) {
      if (!widget->isVisibleTo(&window())) continue;
      const QString text = unnamedText(*widget);
      EXPECT_TRUE(text.isEmpty()) << "on " << name.toStdString() << ": " << path(widget).toStdString() << " shows \""
                                  << text.toStdString() << "\" without an object name";
    }
    // Tab pages are checked apart because a hidden tab's widget is skipped above, yet its caption
    // still shows on the tab bar.
    for (const QTabWidget* tabs : page->findChildren<QTabWidget*>())
      for (int i = 0; i < tabs->count(); ++i)
        EXPECT_FALSE(tabs->widget(i)->objectName().isEmpty())
            << path(tabs).toStdString() << " tab \"" << tabs->tabText(i).toStdString() << "\" has no object name";
  }
  // Actions are checked once after all pages; separators and actions without text show nothing and
  // are skipped.
  for (const QAction* action : window().findChildren<QAction*>()) {
    if (action->isSeparator() || action->text().isEmpty()) continue;
    // An action that opens a submenu is checked through its menu's object name instead of its own.
    const QObject* named = action->menu() ? static_cast<const QObject*>(action->menu()) : action;
    EXPECT_FALSE(named->objectName().isEmpty()) << "action \"" << action->text().toStdString() << "\"";
  }
}

}  // namespace
}  // namespace kv::test
