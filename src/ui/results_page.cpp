/*
 * Runs a scan and a fix from the GUI thread and shows their results through a TResultsModel. The
 * scan's and the fix's calls are not handled as they come; they are served by core::serveScanCalls
 * on the page's timers. The scan's observer callbacks run inside those calls and only store
 * progress and status in fields, which the slower status timer later copies into the panels and
 * bars. busy_, scanning_ and fixWorker_ together decide which actions are offered. A scan goes
 * checkAll → beginScan → serveScan ticks → observer.finished → scanFinished, and sometimes one
 * more beginScan. A fix goes fixSelected → serveFix ticks → finishFix. serving_ keeps the timers
 * and stopScan from serving again from inside a dialog that a served call shows.
 */
#include "ui/results_page.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>
#include <thread>

#include "config/messages.h"
#include "ui/message_text.h"
#include "core/launch_plan.h"
#include "core/scan_progress_text.h"
#include "ui/actions.h"
#include "ui/first_column_fill.h"
#include "ui/location_launch.h"
#include "ui/product_info_panel.h"
#include "ui/main_window.h"
#include "ui/results_reports.h"

namespace kv::ui {

using scan::kNoNode;
using NodeId = scan::ResultsTree::NodeId;

namespace {

// How often the status panels and progress bars are copied from the fields the observer fills.
constexpr int kStatusTimerMs = 100;
// The scan waits for each of its calls, so they are looked for often, and
// while they keep coming a little longer each time; a scan that calls
// nothing for a while (paused, walking folders) is looked at less often.
constexpr int kServeTimerMs = 1;
// How often a fix run's calls are served and its progress bar updated.
constexpr int kFixTimerMs = 20;
// The cap for the serve timer's doubling while the scan calls nothing.
constexpr int kIdleServeTimerMs = 16;
// One serve tick keeps serving for at most this long before it returns to the event loop.
constexpr std::chrono::milliseconds kServeBudget{8};
// Settings keys, read and written through core::settings.
constexpr const char* kHintSetting = "Look\\HintOfTheDay";
constexpr const char* kExpertButtonsSetting = "Expert\\ShowResultsButtons";
constexpr const char* kRerunAfterFixSetting = "Automation\\ProgramStart\\RerunAfterFix";

// A layout value: its ini key and the width used before any layout is read, which is also handed
// to layoutNumber as the fallback.
struct LayoutNumber {
  const char* key;
  int fallback;
};
constexpr std::array<LayoutNumber, 2> kColumnWidths{LayoutNumber{"ListResults.Column0.Width", 210},
                                                    LayoutNumber{"ListResults.Column1.Width", 100}};
// The icon column's width is fixed and not stored with the layout.
constexpr int kIconColumnWidth = 32;
constexpr const char* kSplitterMaximized = "SplitterResults.Maximized";
// The information panel's width while it is shown, and the splitter position that the layout
// restores.
constexpr LayoutNumber kSplitterRestorePos{"SplitterResults.RestorePos", 232};


int readNumber(const config::IniFile& ini, std::string_view section, const LayoutNumber& number) {
  return layoutNumber(ini, section, number.key, number.fallback);
}

}  // namespace

// The steps run in this order because the status panels may go into progressPanel_'s layout, which
// buildBody makes, and connectActions needs the model, the tree and every action.
TResultsPage::TResultsPage(core::Session& session, QWidget* parent)
    : Page("tabResults", session, parent),
      selection_(core::resultsTree(session)),
      info_(core::programFolder(session) / "Includes") {
  buildActions();
  buildBody();
  buildStatusPanels();
  connectActions();
  // The serve interval starts at 1 ms with a precise timer, because the scan waits for each call
  // until it is served.
  serveTimer_.setInterval(kServeTimerMs);
  serveTimer_.setTimerType(Qt::PreciseTimer);
  connect(&serveTimer_, &QTimer::timeout, this, &TResultsPage::serveScan);
  statusTimer_.setInterval(kStatusTimerMs);
  connect(&statusTimer_, &QTimer::timeout, this, &TResultsPage::showScanStatus);
  fixTimer_.setInterval(kFixTimerMs);
  connect(&fixTimer_, &QTimer::timeout, this, &TResultsPage::serveFix);
  updateActions();
}

// Pops the override cursor if this page still holds it, so the application does not keep the busy
// cursor.
TResultsPage::~TResultsPage() {
  fixWorker_.reset();
  setBusyCursor(false);
}

void TResultsPage::buildActions() {
  checkAll_ = addToolAction("aCheckAll", QStringLiteral("&Check for problems"));
  stop_ = addToolAction("aStopCheck", QStringLiteral("&Stop"));
  pause_ = addToolAction("aPauseCheck", messageText("ResultsPausePause"));
  fix_ = addToolAction("aResultsFixSelected", QStringLiteral("&Fix selected problems"));
  toolBar()->addSeparator();
  selectAll_ = addToolAction("aResultsSelectAll", QStringLiteral("&Select all"));
  deselectAll_ = addToolAction("aResultsDeselect", QStringLiteral("&Deselect all"));
  toolBar()->addSeparator();
  fileSets_ = addToolAction("aResultsFilesets", QStringLiteral("File sets"));
  clearList_ = addToolAction("aResultsClearList", QStringLiteral("Clear list"));
  toolBar()->addSeparator();
  save_ = addToolAction("aResultsSaveToFile", QStringLiteral("&Save results to file..."));
  copy_ = addToolAction("aResultsCopyToClipboard", QStringLiteral("Copy results to &clipboard"));
  print_ = addToolAction("aResultsPrint", QStringLiteral("&Print"));
  saveFull_ = addToolAction("aResultsSaveToFileFull", QStringLiteral("&Save full report to file..."));
  copyFull_ = addToolAction("aResultsCopyToClipboardFull", QStringLiteral("Copy full report to &clipboard"));

  // These actions are made apart from the toolbar and appear only in the context menu or the hint
  // panel.
  selectProduct_ = makeAction(this, "aResultsSelectProduct", QStringLiteral("Select this product"));
  selectProductOnly_ = makeAction(this, "aResultsSelectProductOnly", QStringLiteral("Select &only this product"));
  deselectProduct_ = makeAction(this, "aResultsDeselectProduct", QStringLiteral("Deselect this product"));
  excludeSingle_ =
      makeAction(this, "aResultsExcludeSingle", QStringLiteral("Exclude this detection from further searches"));
  excludeProduct_ =
      makeAction(this, "aResultsExcludeProduct", QStringLiteral("Exclude this product from further searches"));
  jump_ = makeAction(this, "aResultsJumpToLocation", QStringLiteral("&Jump to location"));
  openWithHelper_ = makeAction(this, "aResultsOpenUserEditor", QStringLiteral("Open with user defined application"));
  hintHide_ = makeAction(this, "aHintOfTheDayHide", QStringLiteral("Hide now"));
  hintDisable_ = makeAction(this, "aHintOfTheDayDisable", QStringLiteral("Hide permanently"));

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("pmResults"));
  // Each null entry becomes a separator in the menu.
  for (QAction* action : {selectAll_, deselectAll_, static_cast<QAction*>(nullptr), selectProduct_,
                          selectProductOnly_, deselectProduct_, static_cast<QAction*>(nullptr), excludeSingle_,
                          excludeProduct_, static_cast<QAction*>(nullptr), jump_, openWithHelper_,
                          static_cast<QAction*>(nullptr), fix_}) {
    if (action) menu_->addAction(action);
    else menu_->addSeparator();
  }
  fileSetMenu_ = new QMenu(this);
  fileSetMenu_->setObjectName(QStringLiteral("pmFilesets"));
}

void TResultsPage::buildBody() {
  hintPanel_ = new QWidget(this);
  hintPanel_->setObjectName(QStringLiteral("panelHint"));
  auto* hintLayout = new QHBoxLayout(hintPanel_);
  hintLayout->setContentsMargins(0, 0, 0, 0);
  auto* hint = new QLabel(messageText("HintOfTheDayMain"), hintPanel_);
  hint->setObjectName(QStringLiteral("lHintOfTheDay"));
  hint->setWordWrap(true);
  hintLayout->addWidget(hint, 1);
  for (QAction* action : {hintHide_, hintDisable_}) {
    auto* button = new QToolButton(hintPanel_);
    button->setDefaultAction(action);
    hintLayout->addWidget(button);
  }
  hintPanel_->hide();

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("SplitterResults"));
  tree_ = new QTreeView(splitter_);
  tree_->setObjectName(QStringLiteral("vstResults"));
  model_ = new TResultsModel(core::resultsTree(session_), selection_, this);
  tree_->setModel(model_);
  tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->setAllColumnsShowFocus(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->setMouseTracking(true);
  tree_->header()->setObjectName(QStringLiteral("vstResultsHeader"));
  // The last section is not stretched, so the icon column keeps its fixed width.
  tree_->header()->setStretchLastSection(false);
  tree_->setColumnWidth(1, kColumnWidths[1].fallback);
  tree_->setColumnWidth(TResultsModel::ColumnIcon, kIconColumnWidth);
  // The problem column starts at its fallback width until loadLayout sets the stored one.
  problemColumn_ = new FirstColumnFill(tree_, kColumnWidths[0].fallback);
  information_ = new QTextBrowser(splitter_);
  information_->setObjectName(QStringLiteral("reProblemInformation"));
  information_->setOpenLinks(false);
  information_->hide();
  // Only web addresses leave the program; whatever else a file names is
  // not followed.
  connect(information_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { openWebAddress(url); });
  // Extra width goes to the tree, not to the information panel.
  splitter_->setStretchFactor(0, 1);

  progressPanel_ = new QWidget(this);
  progressPanel_->setObjectName(QStringLiteral("panelProgress"));
  auto* progressLayout = new QVBoxLayout(progressPanel_);
  progressLayout->setContentsMargins(0, 0, 0, 0);
  mainProgress_ = new QProgressBar(progressPanel_);
  mainProgress_->setObjectName(QStringLiteral("pbScan"));
  subProgress_ = new QProgressBar(progressPanel_);
  subProgress_->setObjectName(QStringLiteral("pbScanSub"));
  // Both bars run from 0 to 100, the range in which progressPercent expresses progress.
  for (QProgressBar* bar : {mainProgress_, subProgress_}) {
    bar->setRange(0, 100);
    progressLayout->addWidget(bar);
  }
  subProgress_->hide();
  progressPanel_->hide();

  body()->addWidget(hintPanel_);
  body()->addWidget(splitter_, 1);
  body()->addWidget(progressPanel_);
  // Shown only by beginScan, and only for an automatic check that does not hide in the taskbar.
  progressWindow_ = new TformProgress(this);
}

// The three panels of the window's status bar; a page outside a main
// window keeps them below its progress bars.
void TResultsPage::buildStatusPanels() {
  constexpr std::array kNames{"lStatusMain", "lStatusSecondary", "lStatusRemaining"};
  // Uses the window the page belongs to when it is built, so a page not yet placed in a main
  // window keeps its panels.
  auto* mainWindow = qobject_cast<QMainWindow*>(window());
  for (std::size_t panel = 0; panel < kNames.size(); ++panel) {
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(kNames[panel]));
    statusPanels_[panel] = label;
    // The last panel is permanent at the bar's right end, the first takes the stretch, and the
    // middle one takes only the width it needs.
    if (!mainWindow) progressPanel_->layout()->addWidget(label);
    else if (panel + 1 == kNames.size()) mainWindow->statusBar()->addPermanentWidget(label);
    else mainWindow->statusBar()->addWidget(label, panel == 0 ? 1 : 0);
  }
}

void TResultsPage::connectActions() {
  connect(checkAll_, &QAction::triggered, this, &TResultsPage::checkAll);
  // While a fix runs, Stop asks the worker to stop and updateActions then disables Stop. Otherwise
  // Stop ends the scan.
  connect(stop_, &QAction::triggered, this, [this] {
    if (!fixWorker_) return stopScan();
    fixWorker_->requestStop();
    updateActions();
  });
  connect(pause_, &QAction::triggered, this, &TResultsPage::pauseScan);
  connect(fix_, &QAction::triggered, this, &TResultsPage::fixSelected);
  connect(selectAll_, &QAction::triggered, this, &TResultsPage::selectAll);
  connect(deselectAll_, &QAction::triggered, this, [this] {
    selection_.DeselectAll();
    model_->refresh();
    updateActions();
  });
  connect(selectProduct_, &QAction::triggered, this, [this] { setProductChecked(true); });
  connect(deselectProduct_, &QAction::triggered, this, [this] { setProductChecked(false); });
  // Unchecks everything first, so afterwards only the focused product stays checked.
  // setProductChecked then repaints and updates.
  connect(selectProductOnly_, &QAction::triggered, this, [this] {
    selection_.DeselectAll();
    setProductChecked(true);
  });
  connect(excludeSingle_, &QAction::triggered, this, &TResultsPage::excludeDetections);
  connect(excludeProduct_, &QAction::triggered, this, &TResultsPage::excludeProducts);
  connect(jump_, &QAction::triggered, this, [this] { jumpToLocation(false); });
  connect(openWithHelper_, &QAction::triggered, this, [this] { jumpToLocation(true); });
  connect(fileSets_, &QAction::triggered, this, &TResultsPage::showFileSetMenu);
  connect(clearList_, &QAction::triggered, this, &TResultsPage::clearList);
  connect(save_, &QAction::triggered, this, [this] { saveResultsReport(session_, reportFolder_); });
  connect(copy_, &QAction::triggered, this, [this] { copyResultsReport(session_); });
  connect(saveFull_, &QAction::triggered, this, [this] { saveFullReport(session_, reportFolder_); });
  connect(copyFull_, &QAction::triggered, this, [this] { copyFullReport(session_); });
  connect(print_, &QAction::triggered, this, [this] { printResultsReport(session_, this); });
  connect(hintHide_, &QAction::triggered, this, [this] { hideHint(false); });
  connect(hintDisable_, &QAction::triggered, this, [this] { hideHint(true); });

  connect(model_, &TResultsModel::checksChanged, this, &TResultsPage::updateActions);
  // A reload opens every product.
  connect(model_, &QAbstractItemModel::modelReset, tree_, &QTreeView::expandAll);
  // Products show their results as they arrive.
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
    if (parent.isValid()) tree_->expand(parent);
  });
  // Moving the focus changes which product actions apply and which product's information is shown.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, &TResultsPage::updateActions);
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, &TResultsPage::showProductInfo);
  // The actions are brought up to date for the focused row before the menu opens.
  connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    updateActions();
    menu_->popup(tree_->viewport()->mapToGlobal(position));
  });
  // The third column opens a result's location with the user's program.
  const auto opensLocation = [this](const QModelIndex& index) {
    const NodeId node = model_->nodeAt(index);
    if (index.column() != TResultsModel::ColumnIcon || node == kNoNode) return false;
    const scan::ResultsTree::Node& shown = core::resultsTree(session_).node(node);
    return !shown.isProduct() && core::helperSetting(shown.item->FFixType) != nullptr;
  };
  // A single click on that cell opens the location, as "Open with user defined application" does.
  connect(tree_, &QAbstractItemView::clicked, this, [this, opensLocation](const QModelIndex& index) {
    if (opensLocation(index)) jumpToLocation(true);
  });
  // The pointing-hand cursor marks the cells that a click would open.
  connect(tree_, &QAbstractItemView::entered, this, [this, opensLocation](const QModelIndex& index) {
    if (opensLocation(index)) tree_->viewport()->setCursor(Qt::PointingHandCursor);
    else tree_->viewport()->unsetCursor();
  });
}

void TResultsPage::pageShown() { updateActions(); }

// The shown information follows the new language at once.
void TResultsPage::setInfoLanguage(std::string language) {
  infoLanguage_ = std::move(language);
  showProductInfo();
}

// Looks up a product row by its name and a result row by its item's product, in the chosen
// language with a fallback. The panel hides when nothing is focused or nothing is found.
void TResultsPage::showProductInfo() {
  const NodeId node = model_->nodeAt(tree_->currentIndex());
  const core::TProblemInfoItem* item = nullptr;
  if (node != kNoNode) {
    const scan::ResultsTree::Node& shown = core::resultsTree(session_).node(node);
    item = info_.FindInfoWithFallback(shown.isProduct() ? shown.name : shown.item->FProduct, infoLanguage_);
  }
  if (!item) {
    information_->hide();
    return;
  }
  information_->setHtml(productInfoHtml(*item));
  information_->show();
}

// busyChanged is emitted only on a real change.
void TResultsPage::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit busyChanged(busy);
}

// Gives nullopt rather than kNoNode when nothing is focused.
std::optional<NodeId> TResultsPage::focusedNode() const {
  const NodeId node = model_->nodeAt(tree_->currentIndex());
  if (node == kNoNode) return std::nullopt;
  return node;
}

// The selected rows, or else the focused row alone, so the exclude actions work on a single
// focused row too.
std::vector<NodeId> TResultsPage::selectedNodes() const {
  std::vector<NodeId> nodes;
  for (const QModelIndex& index : tree_->selectionModel()->selectedRows()) nodes.push_back(model_->nodeAt(index));
  if (nodes.empty())
    if (const auto focused = focusedNode()) nodes.push_back(*focused);
  return nodes;
}

// Three states: a fix run, a scan, and neither. While a fix runs, every toolbar and menu action is
// disabled and only Stop is shown, enabled until a stop has been asked.
void TResultsPage::updateActions() {
  if (fixWorker_) {
    // The run owns the results until it ends; only Stop stays.
    for (QAction* action : toolBar()->actions()) action->setEnabled(false);
    for (QAction* action : menu_->actions()) action->setEnabled(false);
    checkAll_->setVisible(false);
    fix_->setVisible(false);
    pause_->setVisible(false);
    stop_->setVisible(true);
    stop_->setEnabled(!fixWorker_->stopRequested());
    return;
  }
  // Busy while no scan runs. In that state the product and exclude actions stay disabled.
  const bool fixing = busy_ && !scanning_;
  const bool expertButtons = core::settings(session_).ReadSetting(kExpertButtonsSetting, false);
  const bool anyResults = !core::resultsTree(session_).topLevel().empty();
  const bool scanned = core::scanStarted(session_);

  checkAll_->setVisible(!scanning_);
  checkAll_->setEnabled(!busy_);
  stop_->setVisible(scanning_);
  // After a deferred stop, Stop stays disabled until serveScan carries the stop out.
  stop_->setEnabled(scanning_ && !stopWanted_);
  pause_->setVisible(scanning_ && expertButtons);
  pause_->setEnabled(scanning_ && expertButtons && !stopWanted_);
  fix_->setVisible(!scanning_);
  fix_->setEnabled(!busy_ && core::resultsTree(session_).AnyChecked());
  // Selecting and clearing need results. Saving, copying and printing the results need a scan to
  // have started, while the full report needs only that the page is idle.
  for (QAction* action : {selectAll_, deselectAll_, clearList_}) action->setEnabled(!busy_ && anyResults);
  fileSets_->setVisible(expertButtons);
  fileSets_->setEnabled(!busy_);
  for (QAction* action : {save_, copy_, print_}) action->setEnabled(!busy_ && scanned);
  for (QAction* action : {saveFull_, copyFull_}) action->setEnabled(!busy_);

  const core::ResultsMenuState state =
      core::resultsMenuState(core::resultsTree(session_), focusedNode(), core::settings(session_));
  for (QAction* action : {selectProduct_, selectProductOnly_, deselectProduct_})
    action->setEnabled(state.selectProduct && !fixing);
  excludeProduct_->setEnabled(state.excludeProduct && !fixing);
  excludeSingle_->setEnabled(state.excludeDetection && !fixing);
  jump_->setEnabled(state.jumpToLocation);
  openWithHelper_->setEnabled(state.openWithHelper);
  // The recovery page's action is looked up in the window by name and is disabled while a scan
  // runs.
  if (auto* recovery = window()->findChild<QAction*>(QStringLiteral("aPageRecovery")))
    recovery->setEnabled(!scanning_);
}

// Switches only when a TformMain is showing another page.
void TResultsPage::showThisPage() {
  auto* mainWindow = qobject_cast<TformMain*>(window());
  if (mainWindow && mainWindow->currentPage() != this) mainWindow->showPage(this);
}

// Keeps the override cursor balanced: each setOverrideCursor is matched by exactly one
// restoreOverrideCursor.
void TResultsPage::setBusyCursor(bool on) {
  if (cursorSet_ == on) return;
  cursorSet_ = on;
  if (on) QApplication::setOverrideCursor(Qt::BusyCursor);
  else QApplication::restoreOverrideCursor();
}

// Clearing rescanned_ lets the scan started here run one rescan after its fix.
void TResultsPage::checkAll() {
  // Also reached from the event loop of a dialog the scan or the fix shows.
  if (busy_) return;
  rescanned_ = false;
  setBusy(true);
  beginScan();
}

// Also the entry point of the rescan that scanFinished queues, with busy_ still set.
void TResultsPage::beginScan() {
  scanning_ = true;
  showThisPage();
  if (core::settings(session_).ReadSetting(kHintSetting, true)) hintPanel_->show();
  setBusyCursor(true);
  statusTexts_ = {};
  phase_ = scan::kPhaseStarting;
  // Clears what the previous scan left in the fields the status timer reads.
  position_ = maximum_ = subPosition_ = subMaximum_ = 0;
  ruleId_.clear();
  statusPanels_[1]->clear();
  mainProgress_->setValue(0);
  progressPanel_->show();
  pause_->setText(messageText("ResultsPausePause"));
  // The separate progress window is shown only for an automatic check that does not hide in the
  // taskbar.
  if (core::runMode(session_).AutoCheck && !core::runMode(session_).TaskbarHide) progressWindow_->show();
  // The rows go before the nodes they show.
  model_->clear();
  // The selection starts from nothing, like the rows.
  selection_.Reset();
  // A refusal undoes everything set above. reload mirrors whatever the tree still holds, and the
  // reason is told as a warning.
  const auto refusal = core::startScan(session_, scanObserver());
  if (refusal) {
    model_->reload();
    scanning_ = false;
    progressPanel_->hide();
    progressWindow_->hide();
    hintPanel_->hide();
    setBusyCursor(false);
    setBusy(false);
    updateActions();
    core::asker(session_).tell(refusal->reason, core::Severity::Warning);
    return;
  }
  // The start time from which the remaining time is estimated.
  scanStarted_ = std::chrono::steady_clock::now();
  // start with an explicit interval resets any idle backoff left by the previous scan.
  serveTimer_.start(kServeTimerMs);
  statusTimer_.start();
  updateActions();
}

// Each callback except warning counts itself in callsServed_, which is how serveScan tells whether
// a pass did any work.
core::ScanObserver TResultsPage::scanObserver() {
  // The scan may outlive the page when the window closes first.
  const QPointer<TResultsPage> self(this);
  core::ScanObserver observer;
  observer.progress = [self](int kind, int position, int maximum) {
    if (!self) return;
    ++self->callsServed_;
    // Every kind other than the main one drives the sub progress bar.
    if (kind != scan::kStatusMain) {
      self->subPosition_ = position;
      self->subMaximum_ = maximum;
      return;
    }
    self->position_ = position;
    self->maximum_ = maximum;
    if (self->progressWindow_->isVisible()) self->progressWindow_->showProgress(position, maximum);
  };
  observer.statusText = [self](int kind, const std::string& text) {
    if (!self) return;
    ++self->callsServed_;
    // Kinds outside statusTexts_ are dropped.
    if (kind < 0 || static_cast<std::size_t>(kind) >= self->statusTexts_.size()) return;
    self->statusTexts_[static_cast<std::size_t>(kind)] = text;
    if (kind == scan::kStatusProduct) self->progressWindow_->showProduct(QString::fromStdString(text));
  };
  observer.ruleId = [self](const std::string& ruleId) {
    if (!self) return;
    ++self->callsServed_;
    self->ruleId_ = ruleId;
  };
  observer.phase = [self](int phase) {
    if (!self) return;
    ++self->callsServed_;
    self->phase_ = phase;
  };
  observer.resultShown = [self](NodeId node) {
    if (!self) return;
    ++self->callsServed_;
    self->model_->nodeShown(node);
  };
  observer.finished = [self] {
    if (self) self->scanFinished();
  };
  // When the page is gone or the run hides in the taskbar, the warning is noted instead of shown
  // in a dialog.
  observer.warning = [self, &s = session_](const std::string& text) {
    if (self && !core::runMode(s).TaskbarHide) core::asker(s).tell(text, core::Severity::Warning);
    else core::noteWarning(s, text);
  };
  return observer;
}

// Serves the scan's pending calls, in passes, for up to kServeBudget per tick.
void TResultsPage::serveScan() {
  // A dialog shown by one of the scan's calls runs this timer too; the
  // scan waits for that call, so there is nothing else to serve.
  if (serving_) return;
  serving_ = true;
  const unsigned first = callsServed_;
  const auto until = std::chrono::steady_clock::now() + kServeBudget;
  for (;;) {
    const unsigned before = callsServed_;
    core::serveScanCalls(session_);
    // Stops when a pass served nothing, when the scan has finished (scanFinished clears
    // scanning_), or when the budget is spent.
    if (callsServed_ == before || !scanning_ || std::chrono::steady_clock::now() >= until) break;
    std::this_thread::yield();
  }
  serving_ = false;
  if (scanning_) {
    // Busy ticks stay at 1 ms. Idle ticks double the interval up to 16 ms: 1, 2, 4, 8, 16. The
    // next call served drops it back to 1.
    const int interval = callsServed_ != first ? kServeTimerMs : std::min(2 * serveTimer_.interval(), kIdleServeTimerMs);
    if (interval != serveTimer_.interval()) serveTimer_.setInterval(interval);
  }
  // Carries out a stop that stopScan put off while a call was being served.
  if (stopWanted_) {
    stopWanted_ = false;
    stopScan();
  }
}

// Panel i shows the status text of kind i, and the main panel is then overwritten by the composed
// text when that text is not empty.
void TResultsPage::showScanStatus() {
  if (!scanning_) return;
  for (std::size_t panel = 0; panel < statusPanels_.size(); ++panel)
    statusPanels_[panel]->setText(QString::fromStdString(statusTexts_[panel]));
  const std::string main = core::scanStatusText(phase_, position_, maximum_, statusTexts_[scan::kStatusProduct],
                                                ruleId_, core::runMode(session_).Verbose);
  if (!main.empty()) statusPanels_[scan::kStatusMain]->setText(QString::fromStdString(main));
  // The remaining time counts down from the scan's estimate minus the seconds elapsed, and only
  // while the scan runs with Stop shown.
  if (phase_ != scan::kPhaseEnded && core::scanStarted(session_) && stop_->isVisible()) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - scanStarted_).count();
    statusPanels_[scan::kStatusRemaining]->setText(
        QString::fromStdString(core::remainingTimeText(core::estimatedScanSeconds(session_) - elapsed)));
  }
  // The sub bar shows only while its maximum is above zero.
  subProgress_->setVisible(subMaximum_ > 0);
  subProgress_->setValue(core::progressPercent(subPosition_, subMaximum_));
  mainProgress_->setValue(core::progressPercent(position_, maximum_));
}

// Reached through observer.finished, from inside a served call.
void TResultsPage::scanFinished() {
  serveTimer_.stop();
  statusTimer_.stop();
  scanning_ = false;
  stopWanted_ = false;
  // The end-of-scan handling sorted the tree.
  model_->reload();
  // The kind column widens to its longest text; the problem column gives
  // the room.
  const int kindWidth = tree_->columnWidth(TResultsModel::ColumnKind);
  tree_->resizeColumnToContents(TResultsModel::ColumnKind);
  if (tree_->columnWidth(TResultsModel::ColumnKind) < kindWidth)
    tree_->setColumnWidth(TResultsModel::ColumnKind, kindWidth);
  hintPanel_->hide();
  progressPanel_->hide();
  progressWindow_->hide();
  statusPanels_[scan::kStatusMain]->setText(QString::fromStdString(statusTexts_[scan::kStatusMain]));
  statusPanels_[scan::kStatusSecondary]->clear();  // the last step's text
  statusPanels_[scan::kStatusRemaining]->setText(QStringLiteral("00:00"));
  setBusyCursor(false);
  showThisPage();
  // A fix after the scan may want one more scan; that one's fix wants none,
  // so a problem that keeps coming back cannot keep the window scanning.
  // It starts once the scan that asked has returned from this event.
  const bool rescan = core::takeRescanAfterFix(session_) && !rescanned_;
  if (rescan) {
    rescanned_ = true;
    // The singleShot with a zero delay runs beginScan from the event loop after this call returns.
    // busy_ stays set meanwhile, so checkAll and fixSelected refuse.
    QTimer::singleShot(0, this, &TResultsPage::beginScan);
  } else {
    setBusy(false);
  }
  updateActions();
}

// Does nothing unless a scan is running and started.
void TResultsPage::stopScan() {
  if (!scanning_ || !core::scanStarted(session_)) return;
  // Stopping waits for the scan, and the scan waits for the call being
  // served: the stop follows once that call has returned.
  if (serving_) {
    stopWanted_ = true;
    updateActions();
    return;
  }
  stop_->setEnabled(false);
  pause_->setEnabled(false);
  hintPanel_->hide();
  // serving_ stays set while core::stopScan waits, so a timer tick in between serves nothing.
  serving_ = true;
  core::stopScan(session_);
  serving_ = false;
}

// Hides the button when there is no scan to pause. Otherwise pauseOrResumeScan returns true while
// the scan is paused, and the button then offers Resume.
void TResultsPage::pauseScan() {
  if (!core::scanStarted(session_) || !scanning_) {
    pause_->setVisible(false);
    return;
  }
  pause_->setText(messageText(core::pauseOrResumeScan(session_) ? "ResultsPauseResume" : "ResultsPausePause"));
}

// Needs an idle page and a scan that has started.
void TResultsPage::fixSelected() {
  // Also reached from the event loop of a dialog.
  if (busy_ || !core::scanStarted(session_)) return;
  setBusy(true);
  information_->hide();
  // The view would read the results while the run changes them.
  tree_->setEnabled(false);
  tree_->setUpdatesEnabled(false);
  mainProgress_->setValue(0);
  subProgress_->hide();
  progressPanel_->show();
  // From here until finishFix, the worker's presence is what updateActions and serveFix test.
  fixWorker_ = std::make_unique<core::FixWorker>(session_);
  emit fixingChanged(true);
  updateActions();
  fixTimer_.start();
}

// Serves the fix run's pending calls once per tick, then shows its progress, and finishes the run
// once it has ended.
void TResultsPage::serveFix() {
  // A question the run asks shows a dialog whose event loop runs this timer
  // too; the run waits for that answer, so there is nothing else to serve.
  if (serving_ || !fixWorker_) return;
  serving_ = true;
  core::serveScanCalls(session_);
  serving_ = false;
  mainProgress_->setValue(core::progressPercent(fixWorker_->done(), fixWorker_->total()));
  if (fixWorker_->ended()) finishFix();
}

// report() may throw. Its text is kept, the worker is dropped in both cases, and the page is
// restored before any message is shown.
void TResultsPage::finishFix() {
  fixTimer_.stop();
  fix::FixRunReport report;
  std::string failure;
  try {
    report = fixWorker_->report();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  fixWorker_.reset();
  progressPanel_->hide();
  tree_->setUpdatesEnabled(true);
  tree_->setEnabled(true);
  model_->refresh();
  setBusy(false);
  emit fixingChanged(false);
  updateActions();
  if (!failure.empty()) {
    core::asker(session_).tell("Unexpected error in fixing problems\n(" + failure + ")", core::Severity::Error);
    return;
  }
  // More than zero failures turn the message into a warning. It is skipped when the run hides in
  // the taskbar.
  if (!report.finalMessage.empty() && !core::runMode(session_).TaskbarHide) {
    std::string text = report.finalMessage;
    for (const std::string& problem : report.problems) text += "\n" + problem;
    core::asker(session_).tell(text, report.failed > 0 ? core::Severity::Warning : core::Severity::Information);
  }
  // A new scan follows only a run that was neither cancelled nor stopped. checkAll goes ahead
  // because busy_ was cleared above.
  if (!report.cancelled && !report.stopped && core::settings(session_).ReadSetting(kRerunAfterFixSetting, false))
    checkAll();
}

void TResultsPage::selectAll() {
  selection_.SelectAll();
  model_->refresh();
  updateActions();
}

// With nothing focused it only repaints.
void TResultsPage::setProductChecked(bool checked) {
  if (const auto focused = focusedNode()) selection_.SetProductChecked(*focused, checked);
  model_->refresh();
  updateActions();
}

// Detections go to the Single exclusion file and products to the Bots file.
void TResultsPage::excludeDetections() {
  selection_.ExcludeDetections(selectedNodes(), core::exclusionList(session_, rules::ExclusionFile::Single));
  model_->refresh();
  updateActions();
}

void TResultsPage::excludeProducts() {
  selection_.ExcludeProducts(selectedNodes(), core::exclusionList(session_, rules::ExclusionFile::Bots));
  model_->refresh();
  updateActions();
}

// Product rows have no location to open.
void TResultsPage::jumpToLocation(bool helperVariant) {
  const auto focused = focusedNode();
  if (!focused) return;
  const scan::ResultsTree::Node& node = core::resultsTree(session_).node(*focused);
  if (node.isProduct()) return;
  launchLocation(
      core::planLaunch(*node.item, helperVariant, core::readHelperPrograms(session_), core::target(session_).drives()),
      core::asker(session_));
}

// The rows are cleared before the tree is emptied, as the model requires.
void TResultsPage::clearList() {
  if (busy_) return;
  model_->clear();
  core::resultsTree(session_).Clear();
  selection_.Reset();
  updateActions();
}

// Rebuilt on each call, so it shows the file sets' current captions and marks.
void TResultsPage::showFileSetMenu() {
  fileSetMenu_->clear();
  const std::vector<rules::FileSet>& sets = core::fileSets(session_).items();
  for (std::size_t index = 0; index < sets.size(); ++index) {
    QAction* action = fileSetMenu_->addAction(QString::fromStdString(sets[index].caption));
    action->setObjectName(QStringLiteral("miFileset%1").arg(index));
    action->setCheckable(true);
    action->setChecked(sets[index].checked);
    connect(action, &QAction::triggered, this, [this, index](bool checked) {
      // A question raised while a set is checked is asked with Yes and No, No being the default,
      // and only Yes counts as agreement.
      core::fileSets(session_).setChecked(index, checked, [this](const std::string& question) {
        return core::asker(session_).ask(core::Question{"IncludeFileForeign", question, core::Buttons::YesNo,
                                                        core::Answer::No}) == core::Answer::Yes;
      });
    });
  }
  fileSetMenu_->popup(QCursor::pos());
}

void TResultsPage::hideHint(bool forGood) {
  hintPanel_->hide();
  if (forGood) core::settings(session_).WriteSetting(kHintSetting, false);
}

// A missing maximized key counts as maximized, and only a stored "0" shows the information panel
// at the stored width.
void TResultsPage::loadLayout(const config::IniFile& ini, std::string_view section) {
  problemColumn_->setWidth(readNumber(ini, section, kColumnWidths[0]));
  tree_->setColumnWidth(1, readNumber(ini, section, kColumnWidths[1]));
  const auto maximized = ini.read(section, kSplitterMaximized);
  splitterMaximized_ = !maximized || *maximized != "0";
  splitterRestorePos_ = readNumber(ini, section, kSplitterRestorePos);
  // The information panel gets the stored width and the tree the rest. With an 800-pixel splitter
  // and 232 stored, the tree gets 568.
  if (!splitterMaximized_) splitter_->setSizes({splitter_->width() - splitterRestorePos_, splitterRestorePos_});
}

void TResultsPage::saveLayout(config::IniFile& ini, std::string_view section) const {
  ini.write(section, kColumnWidths[0].key, std::to_string(problemColumn_->width()));
  ini.write(section, kColumnWidths[1].key, std::to_string(tree_->columnWidth(1)));
  // The information panel keeps its width while it is hidden.
  const bool shown = information_->isVisible() && information_->width() > 0;
  // A shown information panel saves "0" and its current width. Otherwise the values read by
  // loadLayout are written back.
  ini.write(section, kSplitterMaximized, shown ? "0" : (splitterMaximized_ ? "1" : "0"));
  ini.write(section, kSplitterRestorePos.key, std::to_string(shown ? information_->width() : splitterRestorePos_));
}

}  // namespace kv::ui
