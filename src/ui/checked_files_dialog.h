// Check boxes, each with the file it uses: the alert sounds and the user's
// own programs for opening results.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <string>
#include <vector>

#include "core/asking.h"

namespace kv::ui {

struct CheckedFileRow {
  std::string name;     // object names: "cb" + name, "ed" + name, "btn" + name
  std::string caption;  // the box's
  bool checked = false;
  std::string file;
};

class TCheckedFilesDialog : public QDialog {
  Q_OBJECT
 public:
  // "..." beside a file asks for one through `asker`.
  TCheckedFilesDialog(const char* objectName, const QString& title, std::vector<CheckedFileRow> rows,
                      core::Asker& asker, QWidget* parent);

  // The rows as edited.
  std::vector<CheckedFileRow> rows() const;

 private:
  struct Widgets {
    QCheckBox* box;
    QLineEdit* file;
  };
  std::vector<CheckedFileRow> rows_;
  std::vector<Widgets> widgets_;
};

}  // namespace kv::ui
