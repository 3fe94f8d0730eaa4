/*
 * Shows an editable list of program paths. The list starts from the given paths, the line edit
 * with Add (or Return) appends one, Remove deletes the selected rows, and OK or Cancel close the
 * dialog. The list widget itself holds the state: programs() reads it back in row order, and add()
 * rebuilds that vector so core::addExclusion decides whether the new entry is taken.
 */
#include "ui/wait_programs_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/exclusion_editing.h"

namespace kv::ui {

TWaitProgramsDialog::TWaitProgramsDialog(const std::vector<std::string>& programs, QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)), entry_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("formWaitPrograms"));
  setWindowTitle(QStringLiteral("Programs to wait for"));
  auto* info = new QLabel(QStringLiteral("An unattended start waits while one of these programs runs."), this);
  info->setObjectName(QStringLiteral("lWaitProgramsInfo"));
  info->setWordWrap(true);
  list_->setObjectName(QStringLiteral("lbWaitPrograms"));
  for (const std::string& program : programs) list_->addItem(QString::fromStdString(program));
  entry_->setObjectName(QStringLiteral("edWaitProgram"));
  entry_->setPlaceholderText(QStringLiteral("C:\\Program Files\\Example\\example.exe"));
  auto* add = new QPushButton(QStringLiteral("&Add"), this);
  add->setObjectName(QStringLiteral("btnWaitProgramAdd"));
  auto* remove = new QPushButton(QStringLiteral("&Remove"), this);
  remove->setObjectName(QStringLiteral("btnWaitProgramRemove"));
  connect(add, &QPushButton::clicked, this, &TWaitProgramsDialog::add);
  connect(entry_, &QLineEdit::returnPressed, this, &TWaitProgramsDialog::add);
  // Deleting a QListWidgetItem removes it from its list, so deleting every selected item is the
  // whole removal. With nothing selected, nothing happens.
  connect(remove, &QPushButton::clicked, this, [this] { qDeleteAll(list_->selectedItems()); });
  auto* row = new QHBoxLayout;
  row->addWidget(entry_, 1);
  row->addWidget(add);
  row->addWidget(remove);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("bbWaitPrograms"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(info);
  layout->addWidget(list_, 1);
  layout->addLayout(row);
  layout->addWidget(buttons);
  resize(460, 300);
}

// addExclusion gets the current rows so it can refuse the entry against them. Only when it returns
// true is the vector's last element added as a new row. The field is cleared either way.
void TWaitProgramsDialog::add() {
  std::vector<std::string> current = programs();
  if (core::addExclusion(current, entry_->text().toStdString()))
    list_->addItem(QString::fromStdString(current.back()));
  entry_->clear();
}

std::vector<std::string> TWaitProgramsDialog::programs() const {
  std::vector<std::string> result;
  for (int row = 0; row < list_->count(); ++row) result.push_back(list_->item(row)->text().toStdString());
  return result;
}

}  // namespace kv::ui
