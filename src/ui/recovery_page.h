// The recovery page: the backups of earlier fixes, grouped by product,
// restored onto the target or purged.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>

#include <optional>

#include "fix/backup_manager.h"
#include "ui/page.h"

namespace kv::ui {

class FirstColumnFill;

class TRecoveryPage : public Page {
  Q_OBJECT
 public:
  TRecoveryPage(core::Session& session, QWidget* parent);

  QMenu* contextMenu() const override { return popup_; }
  // Each visit reads the folder again: a fix since the last one added
  // archives, and the list's cache keeps the reading short.
  void pageShown() override;
  void loadLayout(const config::IniFile& ini, std::string_view section) override;
  void saveLayout(config::IniFile& ini, std::string_view section) const override;

 private:
  void load();
  void addBackupRow(QTreeWidgetItem* product, std::size_t index, const fix::TBackupFile& item, bool old);
  void addDamagedRows();
  // The product row of the focused row; null when nothing is focused or it
  // is no product's.
  QTreeWidgetItem* focusedProduct() const;
  void checkAll(Qt::CheckState state);
  void checkFocusedProduct(Qt::CheckState state);
  void checkOld();
  std::vector<QTreeWidgetItem*> checkedBackupRows() const;
  void recover(bool restore);
  void updateProductActions();

  std::optional<fix::TBackupManager> manager_;
  QLabel* info_;
  QLabel* hideInfo_;
  QProgressBar* progress_;
  QTreeWidget* tree_;
  FirstColumnFill* backupColumn_ = nullptr;
  QMenu* popup_;
  QAction* selectProduct_;
  QAction* selectProductOnly_;
  QAction* deselectProduct_;
};

}  // namespace kv::ui
