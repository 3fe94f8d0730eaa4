/*
 * Builds the main window: a splitter with a sectioned navigation bar beside a stack of pages, plus
 * File, Actions and Navigation menus. Pages come from one table whose rows give a section, an
 * action, a caption and a maker; rows without a maker get a placeholder page. buildNavigation must
 * run before buildMenus and before the results-page connections, since it creates the actions and
 * results_ they use. Showing a page rebuilds the Actions menu from that page's toolbar and context
 * menu. The two modes hide or show sections in both the bar and the menu, and closing saves the
 * hives, the position and the layout.
 */
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <array>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>

#include "config/form_positions.h"
#include "config/ini_file.h"
#include "config/messages.h"
#include "config/program_identity.h"
#include "config/settings_startup.h"
#include "core/asking.h"
#include "core/session_operations.h"
#include "ui/actions.h"
#include "ui/bug_report_page.h"
#include "ui/download_folders_page.h"
#include "ui/exclusion_list_page.h"
#include "ui/filesets_page.h"
#include "ui/helper_list_pages.h"
#include "ui/hosts_page.h"
#include "ui/immunize_page.h"
#include "ui/internals_page.h"
#include "ui/language_pick_form.h"
#include "ui/languages_page.h"
#include "ui/page_purposes.h"
#include "ui/process_list_page.h"
#include "ui/product_exclusions_page.h"
#include "ui/recovery_page.h"
#include "ui/report_page.h"
#include "ui/results_page.h"
#include "ui/scheduler_page.h"
#include "ui/settings_page.h"
#include "ui/single_exclusions_page.h"
#include "ui/settings_password_gate.h"
#include "ui/startup_page.h"
#include "ui/statistics_page.h"
#include "ui/text_page.h"
#include "ui/uninstall_page.h"
#include "ui/update_page.h"

namespace kv::ui {

namespace {

using PageMaker = std::function<Page*(core::Session&, TAppTranslator&, QWidget*)>;

// The common page constructors take only the session and the parent. The translator argument is
// used only by the language maker below.
template <typename P>
PageMaker page() {
  return [](core::Session& s, TAppTranslator&, QWidget* parent) { return new P(s, parent); };
}
// The object name and list kind are captured by value, so one exclusion page class serves several
// table rows, each with its own list.
PageMaker exclusionList(const char* objectName, rules::ExclusionFile list) {
  return [objectName, list](core::Session& s, TAppTranslator&, QWidget* parent) {
    return new TExclusionListPage(objectName, list, s, parent);
  };
}
// The HTML is converted from UTF-8 when the page is made; the pointer refers to one of the string
// constants below.
PageMaker text(const char* objectName, const char* html) {
  return [objectName, html](core::Session& s, TAppTranslator&, QWidget* parent) {
    return new TextPage(objectName, QString::fromUtf8(html), s, parent);
  };
}
PageMaker languages() {
  return [](core::Session& s, TAppTranslator& translator, QWidget* parent) {
    return new TLanguagesPage(s, translator, parent);
  };
}
// Null: a page this version does not have yet.
const PageMaker kPending;

// One row per navigation action. pageName also selects the purpose text shown under the page
// heading, for every row, not only pending ones.
struct NavigationEntry {
  NavigationSection section;
  const char* action;
  const char* caption;
  const char* pageName;  // for pages made by `make` this is only used when pending
  PageMaker make;
};

constexpr const char* kLicense =
    "<p>Tarvex - Kolvane is free to use at home and at work. It comes without any warranty: "
    "check what it proposes to remove before you fix it; every fix is backed up and can be restored from the "
    "recovery page.</p>";
constexpr const char* kCredits =
    "<p>Registry hives are read and written with hivex; backups are ZIP archives written with "
    "libzip; the window is built with Qt.</p>";
constexpr const char* kDonations =
    "<p>Tarvex - Kolvane is written and kept up to date by a small team. If it helped you, "
    "tell others about it.</p>";

// The table is built on the first call and kept. Its order fixes both the order of actions within
// each section and the order of pages in the stack.
const std::vector<NavigationEntry>& navigationTable() {
  using rules::ExclusionFile;
  static const std::vector<NavigationEntry> table{
      {kSectionProgram, "aPageTarvexs", "Kolvane", "tabResults", page<TResultsPage>()},
      {kSectionProgram, "aPageRecovery", "&Recovery", "tabRecovery", page<TRecoveryPage>()},
      {kSectionProgram, "aPageImmunize", "&Immunize", "tabImmunize", page<TImmunizePage>()},
      {kSectionProgram, "aUpdateSearch", "Search for &updates", "tabUpdate", page<TUpdatePage>()},
      {kSectionSettings, "aSettingsLanguage", "&Language", "tabLanguages", languages()},
      {kSectionSettings, "aSettingsFilesets", "&File sets", "tabFilesets", page<TFilesetsPage>()},
      {kSectionSettings, "aSettingsMain", "&Settings", "tabSettings", page<TSettingsPage>()},
      {kSectionSettings, "aSettingsDirs", "&Download folders", "tabDirs", page<TDownloadFoldersPage>()},
      {kSectionSettings, "aSettingsSkins", "S&kins", "tabSkins", kPending},
      {kSectionSettings, "aSettingsScheduler", "Sc&heduler", "tabScheduler", page<TSchedulerPage>()},
      {kSectionSettings, "aExcludeProducts", "Ignore &products", "tabExcludeProducts", page<TProductExclusionsPage>()},
      {kSectionSettings, "aExcludeCookies", "Ignore &cookies", "tabExcludeCookies",
       exclusionList("tabExcludeCookies", ExclusionFile::Cookies)},
      {kSectionSettings, "aExcludeExtensions", "Ignore file e&xtensions", "tabExcludeExtensions",
       exclusionList("tabExcludeExtensions", ExclusionFile::FileExt)},
      {kSectionSettings, "aExcludeSingles", "Ignore s&ingle entries", "tabExcludeSingles", page<TSingleExclusionsPage>()},
      {kSectionSettings, "aExcludeSystemInternals", "Ignore System &Internals", "tabExcludeSystemInternals",
       exclusionList("tabExcludeSystemInternals", ExclusionFile::SystemInternals)},
      {kSectionTools, "aToolsViewReport", "View &report", "tabToolsReport", page<TReportPage>()},
      {kSectionTools, "aOnlineBugReport", "Online &bug report", "tabBugReport", page<TBugReportPage>()},
      {kSectionTools, "aToolsShredder", "&Shredder", "tabToolsShredder", kPending},
      {kSectionTools, "aToolsResident", "R&esident", "tabToolsResident", kPending},
      {kSectionTools, "aToolsActiveX", "&ActiveX", "tabToolsActiveX", page<TActiveXPage>()},
      {kSectionTools, "aToolsBHOs", "Browser &helper objects", "tabToolsBHOs", page<TBHOsPage>()},
      {kSectionTools, "aToolsBrowserPages", "Browser &pages", "tabToolsBrowserPages", kPending},
      {kSectionTools, "aToolsIETweaks", "&IE tweaks", "tabToolsIETweaks", kPending},
      {kSectionTools, "aToolsHosts", "Hos&ts file", "tabToolsHosts", page<THostsPage>()},
      {kSectionTools, "aToolsProcessList", "Pro&cess list", "tabToolsProcesses", page<TProcessListPage>()},
      {kSectionTools, "aToolsSystemInternals", "System &internals", "tabToolsSystemInternals",
       page<TSystemInternalsPage>()},
      {kSectionTools, "aToolsRun", "System &startup", "tabToolsStartup", page<TStartupPage>()},
      {kSectionTools, "aToolsUninstall", "&Uninstall info", "tabToolsUninstall", page<TUninstallPage>()},
      {kSectionTools, "aToolsWinsock", "&Winsock LSPs", "tabToolsWinsock", page<TWinsockPage>()},
      {kSectionInfo, "aInfoLicense", "&License", "tabLicense", text("tabLicense", kLicense)},
      {kSectionInfo, "aInfoCredits", "&Credits", "tabCredits", text("tabCredits", kCredits)},
      {kSectionInfo, "aInfoDonations", "&Donations", "tabDonations", text("tabDonations", kDonations)},
      {kSectionInfo, "aInfoStatistics", "S&tatistics", "tabStatistics", page<TStatisticsPage>()},
  };
  return table;
}

struct SectionEntry {
  const char* objectName;
  const char* caption;
};
// Section indices follow this order, so the rows' section values and navigationMenus_ must match
// it. Default mode keeps only index 0 shown.
constexpr std::array kSections{
    SectionEntry{"nsProgram", config::kProductTag},
    SectionEntry{"nsSettings", "S&ettings"},
    SectionEntry{"nsTools", "&Tools"},
    SectionEntry{"nsInfo", "Info && License"},
};

// Written each time the mode changes, and read through the run mode at construction.
constexpr const char* kEasyModeSetting = "Main\\EasyMode";
constexpr const char* kFormName = "formMain";
constexpr const char* kLayoutSection = "Windows";
// Greater than 0 once the first-run wizard has been shown.
constexpr const char* kWizardRunValue = "WizardRun";

}  // namespace

// Order matters: the position is restored before any page exists, and the layout is read only
// after pages_ has been filled.
TformMain::TformMain(core::Session& session, bool twoButtonPanel, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      navigation_(new NavigationBar),
      stack_(new QStackedWidget),
      translator_(new TAppTranslator(core::programFolder(session) / config::kLanguagesFolder, this)) {
  setObjectName(QStringLiteral("formMain"));
  setWindowTitle(QString::fromUtf8(config::kProgramTitle));
  resize(900, 620);
  stack_->setObjectName(QStringLiteral("pcMain"));
  statusBar()->setObjectName(QStringLiteral("sbMain"));

  auto* splitter = new QSplitter(this);
  splitter->setObjectName(QStringLiteral("splitterNavigation"));
  splitter->addWidget(navigation_);
  splitter->addWidget(stack_);
  splitter->setStretchFactor(1, 1);
  // The navigation pane starts at the stored shortcut-bar width plus 40. The stack's 700 only sets
  // its share, and stretch factor 1 gives it the extra room.
  splitter->setSizes({core::productKeyValues(session).shortcutbarWidth + 40, 700});
  setCentralWidget(splitter);

  restorePosition();
  buildNavigation();
  buildMenus();
  if (twoButtonPanel) addTwoButtonPanel();
  // Exit is disabled while the results page is busy; closeEvent reads that state to refuse
  // closing.
  connect(results_, &TResultsPage::busyChanged, this, [this](bool busy) { exit_->setEnabled(!busy); });
  // Other pages read the results the fix is changing.
  connect(results_, &TResultsPage::fixingChanged, this, [this](bool fixing) {
    navigation_->setEnabled(!fixing);
    navigationMenu_->setEnabled(!fixing);
  });
  readLayout();

  // Default mode stores the setting again and hides sections. Advanced mode is only marked here,
  // without the confirmation question setAdvancedMode asks.
  if (core::runMode(session).EasyMode) setDefaultMode();
  else {
    modeAdvanced_->setChecked(true);
    modeEasy_->setChecked(false);
  }
  showPage(results_);
  // Language set-up runs last, once every page and action exists.
  setUpLanguage();
}

void TformMain::setUpLanguage() {
  // The wizard's immunize button goes through findPage, which throws if tabImmunize is missing
  // from the table.
  wizard_ = new TformLanguagePick(session_, *translator_, [this] { showPage(findPage("tabImmunize")); }, this);
  translator_->addForm(*this);
  // The English file is written from the texts the forms have now, before
  // any other language replaces them.
  const auto english = config::languageFilePath(translator_->folder(), config::kEnglishLanguage);
  std::error_code ec;
  // The English file is rewritten when asked or when it is absent. An error inside exists makes it
  // return false, so the file is written then too.
  if (core::runMode(session_).CreateEnglish || !std::filesystem::exists(english, ec)) translator_->writeEnglishFile();
  translator_->reloadLanguageList();
  translator_->loadLanguage(chosenLanguage(core::productConfig(session_)));
  results_->setInfoLanguage(translator_->languageName());
  // After each language change the Actions menu is rebuilt, so its context submenu caption is read
  // again, and the results page gets the new language name.
  connect(translator_, &TAppTranslator::languageChanged, this, [this] {
    rebuildActionsMenu(currentPage());
    results_->setInfoLanguage(translator_->languageName());
  });

  config::TVELConfigManager& config = core::productConfig(session_);
  // A missing value reads as 0, so the wizard shows at the first start of an account.
  if (config.ReadIntegerDefault("", kWizardRunValue, 0) > 0) return;
  wizard_->start();
  try {
    // The mark is stored in user scope, so each account sees the wizard once.
    config.WriteInteger("", kWizardRunValue, config::ConfigScope::User, 1);
  } catch (const std::exception&) {
    // The wizard only shows again at the next start.
  }
}

// A linear search by object name. It throws logic_error instead of returning null, so a misspelled
// name fails loudly.
Page* TformMain::findPage(const char* objectName) const {
  for (Page* page : pages_)
    if (page->objectName() == QLatin1String(objectName)) return page;
  throw std::logic_error(std::string("no page ") + objectName);
}

void TformMain::buildNavigation() {
  for (const SectionEntry& section : kSections)
    navigation_->addSection(section.objectName, QString::fromUtf8(section.caption));
  for (const NavigationEntry& entry : navigationTable()) {
    QAction* action = makeAction(this, entry.action, QString::fromUtf8(entry.caption));
    // Pending rows get a placeholder page named by pageName. Either way, the heading uses the
    // action's icon text and the purpose found by pageName.
    Page* page =
        entry.make ? entry.make(session_, *translator_, stack_) : makePendingPage(entry.pageName, session_, stack_);
    const std::string_view purpose = pagePurpose(entry.pageName);
    // iconText is the caption without its shortcut ampersand, so &Recovery is headed Recovery.
    page->setHeading(action->iconText(), QString::fromUtf8(purpose.data(), static_cast<qsizetype>(purpose.size())));
    stack_->addWidget(page);
    pages_.push_back(page);
    // The page that casts to the results page becomes results_, which the constructor and the back
    // action use afterwards.
    if (auto* results = qobject_cast<TResultsPage*>(page)) results_ = results;
    navigation_->addAction(entry.section, action);
    // Settings pages ask to be unlocked each time they are chosen. A refused gate leaves the
    // current page showing.
    connect(action, &QAction::triggered, this, [this, page, section = entry.section] {
      if (section == kSectionSettings && !settingsUnlocked(this, session_)) return;
      showPage(page);
    });
  }
  // Returns from a detail page to the results.
  connect(makeAction(this, "aBackToResults", QStringLiteral("To Results List")), &QAction::triggered, this,
          [this] { showPage(results_); });
}

void TformMain::buildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("miFile"));
  exit_ = makeAction(this, "aExit", QStringLiteral("E&xit"));
  connect(exit_, &QAction::triggered, this, &QWidget::close);

  modeEasy_ = makeAction(this, "aModeEasy", QStringLiteral("Default mode"));
  modeAdvanced_ = makeAction(this, "aModeAdvanced", QStringLiteral("Advanced mode"));
  // The two mode actions are checkable but not in a group, so each handler sets both check marks
  // itself.
  for (QAction* mode : {modeEasy_, modeAdvanced_}) {
    mode->setCheckable(true);
    file->addAction(mode);
  }
  connect(modeEasy_, &QAction::triggered, this, &TformMain::setDefaultMode);
  connect(modeAdvanced_, &QAction::triggered, this, &TformMain::setAdvancedMode);
  file->addSeparator();
  file->addAction(exit_);

  actionsMenu_ = menuBar()->addMenu(QStringLiteral("&Actions"));
  actionsMenu_->setObjectName(QStringLiteral("miActions"));

  navigationMenu_ = menuBar()->addMenu(QStringLiteral("&Navigation"));
  navigationMenu_->setObjectName(QStringLiteral("miNavigation"));
  // Each submenu holds the bar's own action objects, so choosing from the menu runs the same
  // handlers, the settings gate included. navigationMenus_ is indexed by section.
  for (int section = 0; section < navigation_->sectionCount(); ++section) {
    QMenu* sub = navigationMenu_->addMenu(navigation_->caption(section));
    sub->setObjectName(QStringLiteral("miNavigation%1").arg(section));
    for (QAction* action : navigation_->actions(section)) sub->addAction(action);
    navigationMenus_.push_back(sub);
  }
}

// The menu repeats the sections, so a mode hides a section in both.
void TformMain::setSectionShown(int section, bool shown) {
  navigation_->setSectionVisible(section, shown);
  navigationMenus_.at(section)->menuAction()->setVisible(shown);
}

// Null when the current widget is not a Page.
Page* TformMain::currentPage() const { return qobject_cast<Page*>(stack_->currentWidget()); }

// The Actions menu follows the page before the page is told it is shown; the language page, for
// one, reads its list again there.
void TformMain::showPage(Page* page) {
  stack_->setCurrentWidget(page);
  rebuildActionsMenu(page);
  page->pageShown();
}

void TformMain::rebuildActionsMenu(Page* page) {
  // The menu only borrows the page's actions, so clear removes them from the menu without deleting
  // them; only the separators it made are deleted.
  actionsMenu_->clear();
  for (QAction* action : page->toolBar()->actions()) {
    if (action->isSeparator()) actionsMenu_->addSeparator();
    else actionsMenu_->addAction(action);
  }
  // The context menu's actions appear again as a submenu, so they can be reached from the menu
  // bar.
  if (QMenu* context = page->contextMenu()) {
    QMenu* sub = actionsMenu_->addMenu(QString::fromStdString(config::Message("StrContextMenuName")));
    sub->setObjectName(QStringLiteral("miActionsContext"));
    for (QAction* action : context->actions()) sub->addAction(action);
  }
}

void TformMain::setDefaultMode() {
  modeEasy_->setChecked(true);
  modeAdvanced_->setChecked(false);
  core::settings(session_).WriteSetting(kEasyModeSetting, true);
  // Sections from 1 onward are hidden in both the bar and the menu, leaving only section 0.
  for (int section = 1; section < navigation_->sectionCount(); ++section) setSectionShown(section, false);
  // The administrator's replacement web address is not read by this version, so the
  // donations page stays reachable in Default mode.
  QAction* donations = findAction(*this, "aInfoDonations");
  // The holds check keeps repeated calls from adding the donations action twice.
  if (!navigation_->holds(kSectionProgram, donations)) navigation_->addAction(kSectionProgram, donations);
}

void TformMain::setAdvancedMode() {
  // Any answer other than Yes puts the check marks back on Default mode and stores nothing.
  const core::Answer answer =
      core::asker(session_).ask(core::messageQuestion("WarningAdvanced", core::Buttons::YesNo, core::Answer::Yes));
  if (answer != core::Answer::Yes) {
    modeAdvanced_->setChecked(false);
    modeEasy_->setChecked(true);
    return;
  }
  modeAdvanced_->setChecked(true);
  modeEasy_->setChecked(false);
  core::settings(session_).WriteSetting(kEasyModeSetting, false);
  for (int section = 0; section < navigation_->sectionCount(); ++section) setSectionShown(section, true);
  QAction* donations = findAction(*this, "aInfoDonations");
  // This undoes what Default mode added, so the action appears only in its own section.
  if (navigation_->holds(kSectionProgram, donations)) navigation_->removeAction(kSectionProgram, donations);
}

void TformMain::addTwoButtonPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("panelTwoButtons"));
  panel->setFixedHeight(72);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  // The actions are looked up by name, so aStopCheck and aCheckAll must already exist from the
  // pages, and aExit from buildMenus.
  for (const char* name : {"aStopCheck", "aCheckAll", "aExit"}) {
    QAction* action = findAction(*this, name);
    auto* button = new QToolButton(panel);
    button->setDefaultAction(action);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Stop and scan share the top place: only the one that applies shows.
    if (action != exit_) {
      button->setVisible(action->isVisible());
      // QAction::changed is also emitted when visibility changes, so the button follows the
      // action.
      connect(action, &QAction::changed, button, [button, action] { button->setVisible(action->isVisible()); });
    }
    layout->addWidget(button);
  }
  navigation_->addBottomPanel(panel);
}

void TformMain::restorePosition() {
  config::FormPosition position{kFormName};
  // When nothing is stored, or the stored width or height is not positive, the window keeps the
  // constructor's 900 by 620 size.
  if (!config::RestoreFormPosition(core::productConfig(session_), position) || position.width <= 0 ||
      position.height <= 0)
    return;
  setGeometry(position.left, position.top, position.width, position.height);
  if (position.state == config::WindowState::Maximized) setWindowState(Qt::WindowMaximized);
}

void TformMain::savePosition() {
  // normalGeometry gives the bounds the window has when it is not maximized, so a maximized window
  // is stored with its earlier size plus the Maximized state.
  const QRect bounds = normalGeometry();
  const config::FormPosition position{kFormName,
                                      bounds.x(),
                                      bounds.y(),
                                      bounds.width(),
                                      bounds.height(),
                                      isMaximized() ? config::WindowState::Maximized : config::WindowState::Normal};
  if (!config::SaveFormPosition(core::productConfig(session_), position, config::ConfigScope::User))
    core::asker(session_).tell("Could not save the window's position.", core::Severity::Warning);
}

void TformMain::readLayout() {
  // Each page reads its own keys from the Windows section of the user settings file.
  const config::IniFile ini = config::loadIniFile(core::dataFolder(session_) / config::kUserSettingsFile);
  for (Page* page : pages_) page->loadLayout(ini, kLayoutSection);
}

void TformMain::saveLayout() {
  const auto file = core::dataFolder(session_) / config::kUserSettingsFile;
  // The file is loaded first, so keys other than the pages' are kept when it is written back.
  config::IniFile ini = config::loadIniFile(file);
  for (Page* page : pages_) page->saveLayout(ini, kLayoutSection);
  config::saveIniFile(file, ini);
}

void TformMain::closeEvent(QCloseEvent* event) {
  // A scan or fix must end first: it holds the hives open.
  if (!exit_->isEnabled()) {
    event->ignore();
    return;
  }
  // The title shows the wait while saveAtClose runs; each failure it returns is told as a separate
  // warning.
  setWindowTitle(QStringLiteral("Unloading user registry hives might take a while..."));
  for (const std::string& failure : core::saveAtClose(session_))
    core::asker(session_).tell("Could not save at exit: " + failure, core::Severity::Warning);
  // Position and layout are saved only when Main\AutoSave is on, which is the default. A layout
  // error is told, and closing goes on.
  if (core::settings(session_).ReadSetting("Main\\AutoSave", true)) {
    savePosition();
    try {
      saveLayout();
    } catch (const std::exception& e) {
      core::asker(session_).tell(std::string("Could not save the window layout: ") + e.what(), core::Severity::Warning);
    }
  }
  event->accept();
}

}  // namespace kv::ui
