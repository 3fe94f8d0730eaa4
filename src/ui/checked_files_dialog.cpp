/*
 * Builds a dialog of rows from a vector of CheckedFileRow, each row being a check box, a line edit
 * holding a file and a "..." button, and reads the edited values back. The constructor keeps the
 * rows and records each row's box and edit in widgets_ at the same index. rows() can therefore
 * copy rows_ and overwrite only checked and file from the widgets. The "..." button asks the given
 * Asker for a file, starting from the edit's current text, and writes a chosen path into the edit.
 */
#include "ui/checked_files_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::ui {

TCheckedFilesDialog::TCheckedFilesDialog(const char* objectName, const QString& title, std::vector<CheckedFileRow> rows,
                                         core::Asker& asker, QWidget* parent)
    : QDialog(parent), rows_(std::move(rows)) {
  setObjectName(QString::fromLatin1(objectName));
  setWindowTitle(title);
  auto* grid = new QGridLayout;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const CheckedFileRow& row = rows_[i];
    const QString name = QString::fromStdString(row.name);
    auto* box = new QCheckBox(QString::fromStdString(row.caption), this);
    box->setObjectName(QStringLiteral("cb") + name);
    box->setChecked(row.checked);
    auto* file = new QLineEdit(QString::fromStdString(row.file), this);
    file->setObjectName(QStringLiteral("ed") + name);
    file->setMinimumWidth(280);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btn") + name);
    // asker is captured by reference, so it must outlive the dialog; the caption and key are
    // copied into the lambda.
    connect(browse, &QPushButton::clicked, this, [&asker, file, caption = row.caption, key = row.name] {
      core::FileQuestion question;
      question.key = key;
      question.caption = caption;
      question.start = file->text().toStdString();
      // When the file question is cancelled, the edit keeps its text.
      if (const auto chosen = asker.askFile(question)) file->setText(QString::fromStdString(chosen->string()));
    });
    const int line = static_cast<int>(i);
    grid->addWidget(box, line, 0);
    grid->addWidget(file, line, 1);
    grid->addWidget(browse, line, 2);
    // widgets_[i] belongs to rows_[i]; rows() relies on both vectors having the same length and
    // order.
    widgets_.push_back({box, file});
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Appending to the plain objectName gives a QString, so "x" names its buttons "xButtons".
  buttons->setObjectName(objectName + QStringLiteral("Buttons"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
}

std::vector<CheckedFileRow> TCheckedFilesDialog::rows() const {
  std::vector<CheckedFileRow> edited = rows_;
  for (std::size_t i = 0; i < edited.size(); ++i) {
    edited[i].checked = widgets_[i].box->isChecked();
    // Only the file is trimmed of surrounding whitespace; name and caption come unchanged from
    // rows_.
    edited[i].file = widgets_[i].file->text().trimmed().toStdString();
  }
  return edited;
}

}  // namespace kv::ui
