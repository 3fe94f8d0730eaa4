// TformMain: the navigation bar on the left, the stack of pages on the
// right, the menus, the two modes, and closing.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QStackedWidget>
#include <vector>

#include "core/session_operations.h"
#include "ui/app_translator.h"
#include "ui/navigation_bar.h"
#include "ui/page.h"

namespace kv::ui {

class TResultsPage;
class TformLanguagePick;

// The navigation sections in their order.
enum NavigationSection { kSectionProgram = 0, kSectionSettings = 1, kSectionTools = 2, kSectionInfo = 3 };

class TformMain : public QMainWindow {
  Q_OBJECT
 public:
  // `twoButtonPanel`: the large stop/scan and exit buttons under the
  // navigation sections ("/2buttonpanel").
  explicit TformMain(core::Session& session, bool twoButtonPanel = false, QWidget* parent = nullptr);

  NavigationBar& navigation() const { return *navigation_; }
  TResultsPage& resultsPage() const { return *results_; }
  Page* currentPage() const;
  // Every page, in navigation order.
  const std::vector<Page*>& pages() const { return pages_; }
  void showPage(Page* page);
  // The page of that object name; throws std::logic_error without one.
  Page* findPage(const char* objectName) const;
  TAppTranslator& translator() const { return *translator_; }
  TformLanguagePick& wizard() const { return *wizard_; }

  // The two mode actions; Advanced mode asks first and may stay in Default.
  void setDefaultMode();
  void setAdvancedMode();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildNavigation();
  // Writes the English file when needed, loads the chosen language and opens
  // the first-run wizard at an account's first start.
  void setUpLanguage();
  void buildMenus();
  void rebuildActionsMenu(Page* page);
  void setSectionShown(int section, bool shown);
  void addTwoButtonPanel();
  void restorePosition();
  void savePosition();
  void readLayout();
  void saveLayout();

  core::Session& session_;
  NavigationBar* navigation_;
  QStackedWidget* stack_;
  TAppTranslator* translator_;
  TformLanguagePick* wizard_ = nullptr;
  QMenu* actionsMenu_ = nullptr;
  QMenu* navigationMenu_ = nullptr;
  std::vector<QMenu*> navigationMenus_;  // one per section
  QAction* modeEasy_ = nullptr;
  QAction* modeAdvanced_ = nullptr;
  QAction* exit_ = nullptr;
  TResultsPage* results_ = nullptr;
  std::vector<Page*> pages_;
};

}  // namespace kv::ui
