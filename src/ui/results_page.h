// The results page: scanning, the results tree grouped by product, and what
// the user does with the results (select, fix, exclude, jump, reports).
#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/fix_worker.h"
#include "core/product_info.h"
#include "core/results_selection.h"
#include "core/session_operations.h"
#include "ui/page.h"
#include "ui/results_model.h"
#include "ui/scan_progress_window.h"

namespace kv::ui {

class FirstColumnFill;

class TResultsPage : public Page {
  Q_OBJECT
 public:
  TResultsPage(core::Session& session, QWidget* parent);
  ~TResultsPage() override;

  // A scan or a fix runs.
  bool busy() const { return busy_; }
  // A fix runs: the results are its own until it ends.
  bool fixing() const { return fixWorker_ != nullptr; }

  QMenu* contextMenu() const override { return menu_; }
  void pageShown() override;
  void loadLayout(const config::IniFile& ini, std::string_view section) override;
  void saveLayout(config::IniFile& ini, std::string_view section) const override;

  QTreeView& tree() const { return *tree_; }
  TResultsModel& model() const { return *model_; }
  QTextBrowser& information() const { return *information_; }
  // The language the information panel describes products in; what it
  // shows is described anew.
  void setInfoLanguage(std::string language);

 signals:
  void busyChanged(bool busy);
  void fixingChanged(bool fixing);

 private:
  void buildActions();
  void buildBody();
  void buildStatusPanels();
  void connectActions();

  void setBusy(bool busy);
  void updateActions();
  // Describes the focused row's product, or hides the panel when nothing is
  // known about it.
  void showProductInfo();
  std::vector<scan::ResultsTree::NodeId> selectedNodes() const;
  std::optional<scan::ResultsTree::NodeId> focusedNode() const;

  void checkAll();
  void beginScan();
  core::ScanObserver scanObserver();
  void serveScan();
  void showScanStatus();
  void scanFinished();
  void stopScan();
  void pauseScan();
  void fixSelected();
  void serveFix();
  void finishFix();
  void selectAll();
  void setProductChecked(bool checked);
  void excludeDetections();
  void excludeProducts();
  void jumpToLocation(bool helperVariant);
  void clearList();
  void showFileSetMenu();
  void hideHint(bool forGood);
  void setBusyCursor(bool on);
  void showThisPage();

  QAction* checkAll_ = nullptr;
  QAction* stop_ = nullptr;
  QAction* pause_ = nullptr;
  QAction* fix_ = nullptr;
  QAction* selectAll_ = nullptr;
  QAction* deselectAll_ = nullptr;
  QAction* selectProduct_ = nullptr;
  QAction* selectProductOnly_ = nullptr;
  QAction* deselectProduct_ = nullptr;
  QAction* excludeSingle_ = nullptr;
  QAction* excludeProduct_ = nullptr;
  QAction* jump_ = nullptr;
  QAction* openWithHelper_ = nullptr;
  QAction* fileSets_ = nullptr;
  QAction* clearList_ = nullptr;
  QAction* save_ = nullptr;
  QAction* copy_ = nullptr;
  QAction* print_ = nullptr;
  QAction* saveFull_ = nullptr;
  QAction* copyFull_ = nullptr;
  QAction* hintHide_ = nullptr;
  QAction* hintDisable_ = nullptr;

  core::ResultsSelection selection_;
  TResultsModel* model_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTreeView* tree_ = nullptr;
  FirstColumnFill* problemColumn_ = nullptr;
  QTextBrowser* information_ = nullptr;
  core::TProblemInfoList info_;
  std::string infoLanguage_ = "English";
  QWidget* hintPanel_ = nullptr;
  QWidget* progressPanel_ = nullptr;
  QProgressBar* mainProgress_ = nullptr;
  QProgressBar* subProgress_ = nullptr;
  std::array<QLabel*, 3> statusPanels_{};
  TformProgress* progressWindow_ = nullptr;
  QMenu* menu_ = nullptr;
  QMenu* fileSetMenu_ = nullptr;
  QTimer serveTimer_;   // the scan's calls
  QTimer statusTimer_;  // what the status bar shows of it
  QTimer fixTimer_;     // the fix's calls and its progress
  std::unique_ptr<core::FixWorker> fixWorker_;

  // Guards against starting a scan or a fix while one runs, also from a
  // dialog's own event loop.
  bool busy_ = false;
  bool scanning_ = false;
  bool serving_ = false;
  bool stopWanted_ = false;
  unsigned callsServed_ = 0;  // counts the scan's calls the page follows
  bool rescanned_ = false;
  bool cursorSet_ = false;
  // What the scan reported last.
  std::array<std::string, 4> statusTexts_;
  int phase_ = scan::kPhaseStarting;
  int position_ = 0;
  int maximum_ = 0;
  int subPosition_ = 0;
  int subMaximum_ = 0;
  std::string ruleId_;
  std::chrono::steady_clock::time_point scanStarted_;

  std::filesystem::path reportFolder_;
  bool splitterMaximized_ = true;
  int splitterRestorePos_ = 0;
};

}  // namespace kv::ui
