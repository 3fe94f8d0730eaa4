// The Immunize page: one row per target of every immunizer, grouped by
// browser, with check marks (kept in the data folder's "Immunization.ini"),
// the counts of the last run and their sums.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>

#include <memory>
#include <vector>

#include "immunize/immunizer.h"
#include "immunize/immunizer_list.h"
#include "ui/page.h"

namespace kv::ui {

class TImmunizePage : public Page {
  Q_OBJECT
 public:
  TImmunizePage(core::Session& session, QWidget* parent);
  ~TImmunizePage() override;

  // Counts every row ("Check again"), making the rows the first time.
  void pageShown() override;
  QMenu* contextMenu() const override { return popup_; }

  // A check counts every row; immunize and undo change the checked rows.
  void run(immunize::ImmunizeAction action);
  QTreeWidget& list() { return *list_; }
  // Null until the page was first shown.
  const immunize::TImmunizerList* rows() const { return immunizers_.get(); }

 private:
  void fill();
  void saveMarks() const;
  std::vector<bool> marks() const;
  void showCounts(std::size_t row);
  void showSummary();
  void setAllChecked(bool checked);

  std::unique_ptr<immunize::TImmunizerList> immunizers_;
  std::vector<QTreeWidgetItem*> items_;  // by row of immunizers_
  QLabel* unprotected_;
  QLabel* protected_;
  QLabel* total_;
  QLabel* status_;
  QProgressBar* progress_;
  QTreeWidget* list_;
  QMenu* popup_;
  QList<QAction*> runActions_;
  bool running_ = false;
};

}  // namespace kv::ui
