/*
 * Builds the dialog that collects a new startup entry. Two radio groups pick the root (current
 * user or all users) and the kind of entry, and two fields take the link name and the file. check
 * runs on every edit of either field and keeps OK enabled only while tools::LinkNameRefusal finds
 * no reason and the trimmed file is not empty. browse asks for a file through the session's asker
 * and turns the host path into the path that Windows on the target sees. entry reads the current
 * choices back into a tools::NewRunEntry.
 */
#include "ui/new_run_value_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/asking.h"
#include "core/session_operations.h"
#include "platform/windows_target.h"

namespace kv::ui {
namespace {

QLabel* label(const char* objectName, const char* caption, QWidget* parent) {
  auto* made = new QLabel(QString::fromLatin1(caption), parent);
  made->setObjectName(QString::fromLatin1(objectName));
  return made;
}

// Radio buttons that share a parent widget are exclusive in Qt, so each group box holds exactly
// one checked choice.
QRadioButton* radio(const char* objectName, const char* caption, QWidget* parent, QVBoxLayout* into) {
  auto* button = new QRadioButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(objectName));
  into->addWidget(button);
  return button;
}

}  // namespace

TformNewRunValue::TformNewRunValue(core::Session& session, std::string currentUserHive, QWidget* parent)
    : QDialog(parent), session_(session), currentUserHive_(std::move(currentUserHive)) {
  setObjectName(QStringLiteral("formNewRunValue"));
  setWindowTitle(QStringLiteral("New Run value"));
  auto* layout = new QVBoxLayout(this);

  auto* root = new QGroupBox(QStringLiteral(" Valid for... (root key) "), this);
  root->setObjectName(QStringLiteral("rgRootKey"));
  auto* rootLayout = new QVBoxLayout(root);
  currentUser_ = radio("rbCurrentUser", "Create for current user only (HKEY_CURRENT_USER)", root, rootLayout);
  allUsers_ = radio("rbAllUsers", "Create for all users (HKEY_LOCAL_MACHINE)", root, rootLayout);
  // With no current-user hive, the current-user choice is disabled and all users is preselected,
  // so the dialog always opens with one root checked.
  currentUser_->setEnabled(!currentUserHive_.empty());
  (currentUserHive_.empty() ? allUsers_ : currentUser_)->setChecked(true);
  layout->addWidget(root);

  auto* kind = new QGroupBox(QStringLiteral(" Type of program (key) "), this);
  kind->setObjectName(QStringLiteral("rgProgramType"));
  auto* kindLayout = new QVBoxLayout(kind);
  run_ = radio("rbRun", "Create a link to a normal program (Run)", kind, kindLayout);
  runServices_ = radio("rbRunServices", "Create a link to a service program (RunServices)", kind, kindLayout);
  startupGroup_ = radio("rbStartupGroup", "Create a Autostart group link", kind, kindLayout);
  // Run is the kind chosen unless the user picks another.
  run_->setChecked(true);
  layout->addWidget(kind);

  auto* fields = new QFormLayout;
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("edName"));
  fields->addRow(label("lblName", "Name of link:", this), name_);
  file_ = new QLineEdit(this);
  file_->setObjectName(QStringLiteral("edFile"));
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  browse->setObjectName(QStringLiteral("btnBrowse"));
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse);
  fields->addRow(label("lblFile", "Linked file:", this), fileRow);
  layout->addLayout(fields);

  refusal_ = new QLabel(this);
  refusal_->setObjectName(QStringLiteral("lblRefusal"));
  refusal_->setWordWrap(true);
  layout->addWidget(refusal_);

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
  buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  layout->addWidget(buttons_);

  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, [this] { this->browse(); });
  connect(name_, &QLineEdit::textChanged, this, [this] { check(); });
  connect(file_, &QLineEdit::textChanged, this, [this] { check(); });
  // This first check runs on the empty fields, so OK is already disabled when the dialog appears.
  check();
}

tools::NewRunEntry TformNewRunValue::entry() const {
  tools::NewRunEntry entry;
  // Choosing all users leaves userHive empty, the same as a target with no current-user hive.
  entry.userHive = currentUser_->isChecked() ? currentUserHive_ : std::string();
  // RunServices and the startup group are tested first; any other state falls back to Run.
  entry.kind = runServices_->isChecked()    ? tools::NewRunKind::RunServices
               : startupGroup_->isChecked() ? tools::NewRunKind::StartupGroup
                                            : tools::NewRunKind::Run;
  entry.name = name_->text().toStdString();
  // Only the file is trimmed, while the name goes as typed. This matches check, which tests the
  // untrimmed name but the trimmed file.
  entry.file = file_->text().trimmed().toStdString();
  return entry;
}

void TformNewRunValue::browse() {
  const core::FileQuestion question{"NewRunValueFile", "Linked file:", core::FileChoice::Open, {}, {}};
  const auto chosen = core::asker(session_).askFile(question);
  // An empty result leaves the file field as it was.
  if (!chosen) return;
  // The entry runs on the target: its command names the file as Windows
  // sees it there.
  const auto onTarget = session_.target->drives().hostToWindows(*chosen);
  // A host path that lies on none of the target's drives is refused with a warning, and the field
  // keeps its old text.
  if (!onTarget) {
    core::asker(session_).tell(chosen->string() + " is not on a drive of the target.", core::Severity::Warning);
    return;
  }
  file_->setText(QString::fromStdString(onTarget->str()));
}

void TformNewRunValue::check() {
  // The first refusal wins: the name's reason is kept, and the missing-file reason is used only
  // when the name passes.
  std::string why = tools::LinkNameRefusal(name_->text().toStdString());
  if (why.empty() && file_->text().trimmed().isEmpty()) why = "no linked file was given";
  // An empty dialog just opened needs no complaint yet.
  refusal_->setText(name_->text().isEmpty() && file_->text().isEmpty() ? QString() : QString::fromStdString(why));
  // OK follows the reason even while no text is shown. With both fields empty the file is missing,
  // so why is never empty there and OK starts disabled.
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(why.empty());
}

}  // namespace kv::ui
