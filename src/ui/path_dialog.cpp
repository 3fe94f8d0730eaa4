/*
 * Runs the wrong-path dialog for one internals entry. The constructor works out the file name,
 * folder and editable path from the entry's category, fills the path combo with likely folders and
 * connects the buttons. Each change to the path text re-runs updateButtons, which enables OK and
 * Search based on what exists on the target. browse, search and pickMatch only write into the
 * combo's edit text, so their results pass through the same check. finish stores the choice and
 * closes the dialog; the entry and the file access are held by reference and must outlive it.
 */
#include "ui/path_dialog.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "config/messages.h"
#include "platform/win_path.h"
#include "tools/file_search.h"
#include "tools/internals_files.h"

namespace kv::ui {
namespace {

using tools::InternalsCategory;

QString text(const std::string& s) { return QString::fromStdString(s); }

// "C:\a\b.exe" as folder "C:\a\" and name "b.exe".
std::pair<std::string, std::string> folderAndName(const std::string& path) {
  // Only backslashes count as separators, and the folder keeps its trailing one; a path without a
  // backslash gives an empty folder and the whole text as name, e.g. "b.exe" gives "" and "b.exe".
  const auto slash = path.rfind('\\');
  if (slash == std::string::npos) return {{}, path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

QLabel* namedLabel(const char* name, const std::string& caption, QWidget* parent) {
  auto* label = new QLabel(text(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

TformPathDialog::TformPathDialog(const tools::TSysInternalsSet& entry, const tools::TargetFiles& files, QWidget* parent)
    : QDialog(parent),
      entry_(entry),
      files_(files),
      editPath_(new QComboBox(this)),
      results_(new QListWidget(this)),
      buttonOK_(new QPushButton(QStringLiteral("OK"), this)),
      buttonSearch_(new QPushButton(QStringLiteral("&Search"), this)) {
  setObjectName(QStringLiteral("TformPathDialog"));
  // The information text and the captions of the two fields and the search label all depend on the
  // entry's category.
  const tools::TDialogText& texts = tools::InternalsText(entry.category);
  setWindowTitle(text(entry.Category()));
  // What the two fields show depends on what the entry names.
  std::string file = entry.entryName;
  // Quoted text goes through WithoutQuotesAndArguments; unquoted text is taken whole, arguments
  // included.
  std::string path = entry.fileText.starts_with('"') ? tools::WithoutQuotesAndArguments(entry.fileText) : entry.fileText;
  std::string edit = path;
  // Broken links show the link file's name instead of the entry name. Run files and shared DLLs
  // split the raw file text into folder and name, and their editable path is that raw text, not
  // the unquoted one.
  if (entry.category == InternalsCategory::BrokenLink) {
    file = folderAndName(entry.linkFile).second;
  } else if (entry.category == InternalsCategory::RunFile || entry.category == InternalsCategory::SharedDll) {
    std::tie(path, file) = folderAndName(entry.fileText);
    edit = entry.fileText;
  }
  searchName_ = entry.category == InternalsCategory::UninstallInfo ? folderAndName(path).second : file;

  auto* layout = new QVBoxLayout(this);
  auto* information = namedLabel("labelInformation", texts.information, this);
  information->setWordWrap(true);
  layout->addWidget(information);
  auto* form = new QFormLayout;
  // The registry field shows the root's long name followed directly by the key path.
  auto* registry = new QLineEdit(text(platform::rootLongName(entry.root) + entry.keyPath), this);
  registry->setObjectName(QStringLiteral("textRegy"));
  registry->setReadOnly(true);
  form->addRow(QStringLiteral("Registry:"), registry);
  auto* textFile = new QLineEdit(text(file), this);
  textFile->setObjectName(QStringLiteral("textFile"));
  textFile->setReadOnly(true);
  form->addRow(namedLabel("labelFile", texts.field1, this), textFile);
  auto* textPath = new QLineEdit(text(path), this);
  textPath->setObjectName(QStringLiteral("textPath"));
  textPath->setReadOnly(true);
  form->addRow(QString(), textPath);
  editPath_->setObjectName(QStringLiteral("editPath"));
  editPath_->setEditable(true);
  editPath_->setMinimumWidth(420);
  // Only the Windows and system folders are taken from this object.
  const tools::InternalsFiles places(files, {});
  // The program files folder is read from the target's registry; when the value is missing, no
  // item is added for it.
  const auto programFiles = files.target().registry().stringValue(
      platform::RegRoot::LocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
  if (programFiles) editPath_->addItem(text(*programFiles + "\\"));
  editPath_->addItem(text(places.WindowsFolder()));
  editPath_->addItem(text(places.SystemFolder()));
  // Adds one root such as "C:\" for each letter the target's drives report.
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (files.target().drives().root(letter)) editPath_->addItem(QString(QChar(letter)) + QStringLiteral(":\\"));
  // Set after the items so the field starts with the entry's path and not the first suggestion.
  // editTextChanged is connected only further down, so updateButtons is called by hand at the end.
  editPath_->setEditText(text(edit));
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  browse->setObjectName(QStringLiteral("buttonBrowse"));
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(editPath_, 1);
  pathRow->addWidget(browse);
  form->addRow(namedLabel("labelNewPath", texts.field2, this), pathRow);
  layout->addLayout(form);
  labelSearchResults_ = namedLabel("labelSearchResults", texts.search, this);
  layout->addWidget(labelSearchResults_);
  results_->setObjectName(QStringLiteral("listSearchResults"));
  layout->addWidget(results_, 1);

  auto* buttons = new QHBoxLayout;
  buttonOK_->setObjectName(QStringLiteral("buttonOK"));
  buttonSearch_->setObjectName(QStringLiteral("buttonSearch"));
  auto* remove = new QPushButton(QStringLiteral("&Delete"), this);
  remove->setObjectName(QStringLiteral("buttonDelete"));
  auto* ignore = new QPushButton(QStringLiteral("Ignore"), this);
  ignore->setObjectName(QStringLiteral("buttonIgnore"));
  buttons->addWidget(buttonSearch_);
  buttons->addStretch(1);
  buttons->addWidget(buttonOK_);
  buttons->addWidget(remove);
  buttons->addWidget(ignore);
  layout->addLayout(buttons);

  connect(editPath_, &QComboBox::editTextChanged, this, [this] { updateButtons(); });
  connect(browse, &QPushButton::clicked, this, [this] { this->browse(); });
  connect(buttonSearch_, &QPushButton::clicked, this, [this] { search(); });
  connect(results_, &QListWidget::itemClicked, this, [this](const QListWidgetItem* item) { pickMatch(item); });
  connect(buttonOK_, &QPushButton::clicked, this, [this] { finish(tools::InternalsChoice::NewPath); });
  connect(remove, &QPushButton::clicked, this, [this] { finish(tools::InternalsChoice::Delete); });
  connect(ignore, &QPushButton::clicked, this, [this] { finish(tools::InternalsChoice::Ignore); });
  updateButtons();
}

void TformPathDialog::updateButtons() {
  const std::string path = typedPath();
  const platform::PathState state = files_.ops().state(path);
  // A folder here means the path exists but is not a file.
  const bool folder = state == platform::PathState::Exists && !files_.fileExists(path);
  // Help entries point at a folder, so their OK needs an existing folder; every other category
  // needs an existing file. Search follows the folder test for every category.
  buttonOK_->setEnabled(entry_.category == InternalsCategory::HelpFile ? folder : files_.fileExists(path));
  buttonSearch_->setEnabled(folder);
}

void TformPathDialog::browse() {
  // The host dialog opens in the host counterpart of the typed folder; when there is none, it gets
  // no start folder.
  const auto host = files_.target().drives().existingHostPath(folderAndName(typedPath()).first);
  // With searchName_ "b.exe" the filter reads "File (b.exe);;All files (*)".
  const QString filter = QStringLiteral("File (") + text(searchName_) + QStringLiteral(");;All files (*)");
  const QString chosen = QFileDialog::getOpenFileName(this, QString(), host ? text(host->string()) : QString(), filter);
  if (chosen.isEmpty()) return;
  // The chosen host file is mapped back to a target path; a file outside the target's drives
  // leaves the field as it was.
  const auto windows = files_.target().drives().hostToWindows(chosen.toStdString());
  if (!windows) return;
  const std::string path = windows->str();
  // Help entries keep only the folder, with its trailing backslash.
  editPath_->setEditText(text(entry_.category == InternalsCategory::HelpFile ? folderAndName(path).first : path));
}

void TformPathDialog::search() {
  const std::string folder = typedPath();
  // A disabled Search means the typed text is not an existing folder. Only a hint is shown, and
  // the previous results stay.
  if (!buttonSearch_->isEnabled()) {
    labelSearchResults_->setText(text(config::Message("SearchStart")));
    return;
  }
  results_->clear();
  labelSearchResults_->setText(text("Searching for " + searchName_ + " in " + folder));
  // Each match is listed as found, under the folder typed when the search started.
  for (const std::string& match : tools::FindFilesNamed(files_.ops(), folder, searchName_)) results_->addItem(text(match));
  labelSearchResults_->setText(text(config::Message("SearchFinished")));
}

void TformPathDialog::pickMatch(const QListWidgetItem* item) {
  const std::string match = item->text().toStdString();
  // A listed match that no longer exists as a file is ignored.
  if (!files_.fileExists(match)) return;
  editPath_->setEditText(text(entry_.category == InternalsCategory::HelpFile ? folderAndName(match).first : match));
}

void TformPathDialog::finish(tools::InternalsChoice choice) {
  // Only NewPath carries the typed path; Delete and Ignore carry an empty string. All three close
  // through accept, so decision() is what tells them apart.
  decision_ = {choice, choice == tools::InternalsChoice::NewPath ? typedPath() : std::string()};
  accept();
}

}  // namespace kv::ui
