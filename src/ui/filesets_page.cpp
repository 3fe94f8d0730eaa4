/*
 * A page showing the session's file sets as a tree of checkable rows, with preset and user-defined
 * actions in the toolbar and a hint label below. rows_ holds one item per file set, at the same
 * index as fileSets().items(), and that index links check changes, hints and marks back to the
 * sets. rebuild() creates the rows, while showMarks() copies check states, durations and tooltips
 * from the session. showing_ makes itemChanged ignore check states the page sets itself. Every
 * user change goes through core::fileSets, which can ask through confirmForeign, and then
 * showMarks redraws the rows from what the session holds.
 */
#include "ui/filesets_page.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <algorithm>

#include "config/settings_startup.h"

namespace kv::ui {
namespace {

// Column indexes, in the order of the header labels.
enum Column { kCaption, kDescription, kChecks, kChecksum, kDuration };

struct PresetAction {
  const char* name;
  const char* caption;
  core::FileSetPreset preset;
};

// Each entry becomes a toolbar action, named by its first field, that applies its preset.
constexpr PresetAction kPresetActions[] = {
    {"aFilesetsSelectAll", "Select &all available checks", core::FileSetPreset::All},
    {"aFilesetsSelectMin", "&Minimal spyware check", core::FileSetPreset::Minimal},
    {"aFileSetsSelectMAM", "Most Active Malware", core::FileSetPreset::MostActive},
    {"aFilesetsSelectSpyware", "&Spyware check only", core::FileSetPreset::SpywareOnly},
    {"aFilesetsSelectTracks", "&Usage tracks check only", core::FileSetPreset::TracksOnly},
};

}  // namespace

TFilesetsPage::TFilesetsPage(core::Session& session, QWidget* parent)
    : Page("tabFilesets", session, parent), list_(new QTreeWidget(this)), hint_(new QLabel(this)) {
  list_->setObjectName(QStringLiteral("vstFilesets"));
  list_->setHeaderLabels({QStringLiteral("Set/Filename"), QStringLiteral("Description"), QStringLiteral("Checks"),
                          QStringLiteral("Checksum"), QStringLiteral("Duration")});
  list_->header()->setObjectName(QStringLiteral("vstFilesetsHeader"));
  // The checksum and duration columns are filled but hidden.
  list_->setColumnHidden(kChecksum, true);
  list_->setColumnHidden(kDuration, true);
  // Only the description column stretches.
  list_->header()->setSectionResizeMode(kDescription, QHeaderView::Stretch);
  list_->header()->setStretchLastSection(false);
  hint_->setObjectName(QStringLiteral("lFilesetsHint"));
  hint_->setWordWrap(true);
  hint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  body()->addWidget(list_, 1);
  body()->addWidget(hint_);

  for (const PresetAction& entry : kPresetActions) {
    // Copied into a local so the lambda captures the preset by value.
    const core::FileSetPreset preset = entry.preset;
    connect(addToolAction(entry.name, QString::fromUtf8(entry.caption)), &QAction::triggered, this,
            [this, preset] { applyPreset(preset); });
  }
  toolBar()->addSeparator();
  connect(addToolAction("aFilesetsSelectUserDefined", QStringLiteral("User defined combination")),
          &QAction::triggered, this, &TFilesetsPage::selectUserDefined);
  connect(addToolAction("aFileSetsStoreUserDefined", QStringLiteral("Store this combination as user defined")),
          &QAction::triggered, this, &TFilesetsPage::storeUserDefined);

  connect(list_, &QTreeWidget::itemChanged, this, &TFilesetsPage::itemChanged);
  connect(list_, &QTreeWidget::currentItemChanged, this, &TFilesetsPage::showHint);
  // Built once here; pageShown builds it again each time.
  rebuild();
}

void TFilesetsPage::pageShown() {
  // The rule files may have been reloaded since: the list is built afresh.
  rebuild();
}

void TFilesetsPage::rebuild() {
  // True while building, so itemChanged fired by setting up rows is ignored.
  showing_ = true;
  list_->clear();
  rows_.clear();
  QTreeWidgetItem* group = nullptr;
  const auto& sets = core::fileSets(session_).items();
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const rules::FileSet& set = sets[i];
    const QStringList texts{QString::fromStdString(set.caption), QString::fromStdString(set.description),
                            QString::number(set.checks), QString::fromStdString(set.checksum),
                            QString::fromStdString(rules::formatMinutesSeconds(set.duration))};
    auto* row = new QTreeWidgetItem(texts);
    // Rule files sit under their group, which gives them their indent.
    if (set.indent > 0 && group) group->addChild(row);
    else {
      list_->addTopLevelItem(row);
      group = row;
    }
    // Checkable but not auto-tristate, so a group's box does not follow its children; each row
    // takes its state from its own set.
    row->setFlags((row->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
    row->setTextAlignment(kChecks, Qt::AlignRight | Qt::AlignVCenter);
    // Foreign sets are shown in italics in every column.
    if (set.isForeign()) {
      QFont font = row->font(kCaption);
      font.setItalic(true);
      for (int column = 0; column < list_->columnCount(); ++column) row->setFont(column, font);
    }
    rows_.push_back(row);
  }
  list_->expandAll();
  fitCaptions();
  showing_ = false;
  // showMarks sets showing_ itself, so calling it after the reset is fine.
  showMarks();
}

void TFilesetsPage::fitCaptions() {
  // Measured here: the view's own measure sees no rows while the page is
  // hidden, which it is when the list is built.
  const QFontMetrics metrics(list_->font());
  // Room for the check box: the style's indicator width plus four average characters.
  const int box = list_->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4 * metrics.averageCharWidth();
  // Starts from the header's size hint, so the column is never narrower than its title.
  int width = list_->header()->sectionSizeHint(kCaption);
  for (QTreeWidgetItem* row : rows_) {
    // Top-level rows count one indent, children two; with indentation 20, box 30 and text 100, a
    // child needs 40 + 30 + 100 = 170 pixels.
    const int depth = row->parent() ? 2 : 1;
    width = std::max(width, depth * list_->indentation() + box + metrics.horizontalAdvance(row->text(kCaption)));
  }
  list_->setColumnWidth(kCaption, width);
}

void TFilesetsPage::showMarks() {
  showing_ = true;
  const auto& sets = core::fileSets(session_).items();
  // Bounded by both sizes, so a count that differs between rows and sets indexes past neither.
  for (std::size_t i = 0; i < rows_.size() && i < sets.size(); ++i) {
    rows_[i]->setCheckState(kCaption, sets[i].checked ? Qt::Checked : Qt::Unchecked);
    rows_[i]->setText(kDuration, QString::fromStdString(rules::formatMinutesSeconds(sets[i].duration)));
    // The tooltip is the same hint that showHint puts in the label.
    rows_[i]->setToolTip(kCaption, QString::fromStdString(core::fileSets(session_).hint(i)));
  }
  showing_ = false;
  showHint();
}

void TFilesetsPage::showHint() {
  // If the current item is not among rows_, or there is none, the hint is cleared.
  const auto row = std::find(rows_.begin(), rows_.end(), list_->currentItem());
  hint_->setText(row == rows_.end() ? QString()
                                    : QString::fromStdString(core::fileSets(session_).hint(row - rows_.begin())));
}

void TFilesetsPage::itemChanged(QTreeWidgetItem* item, int column) {
  // Ignores changes the page makes itself and changes outside the caption column, which holds the
  // check box.
  if (showing_ || column != kCaption) return;
  const auto row = std::find(rows_.begin(), rows_.end(), item);
  if (row == rows_.end()) return;
  // The callback lets setChecked ask the user through confirmForeign before taking the new state.
  core::fileSets(session_).setChecked(row - rows_.begin(), item->checkState(kCaption) == Qt::Checked,
                                      [this](const std::string& question) { return confirmForeign(question); });
  // Redraws every row from the session, so a refused change, or one that moved other sets, shows
  // as stored.
  showMarks();
}

void TFilesetsPage::applyPreset(core::FileSetPreset preset) {
  apply(core::presetMarks(core::fileSets(session_).items(), preset));
}

void TFilesetsPage::selectUserDefined() {
  config::IniFile ini;
  try {
    // If the file cannot be read, a warning is shown and the marks stay as they were.
    ini = config::loadIniFile(configurationFile());
  } catch (const config::IniReadError& e) {
    core::asker(session_).tell(e.what(), core::Severity::Warning);
    return;
  }
  apply(core::userPresetMarks(core::fileSets(session_).items(), ini));
}

void TFilesetsPage::storeUserDefined() {
  // A combination that cannot be stored is simply not there next time.
  try {
    // Read, changed in memory by storeUserPreset, then written back; a failure at any step skips
    // the steps after it.
    config::IniFile ini = config::loadIniFile(configurationFile());
    core::storeUserPreset(core::fileSets(session_).items(), ini);
    config::saveIniFile(configurationFile(), ini);
  } catch (const std::exception&) {
  }
}

void TFilesetsPage::apply(const std::vector<bool>& marks) {
  // Presets use the same foreign-file question as single clicks.
  core::applyMarks(core::fileSets(session_), marks,
                   [this](const std::string& question) { return confirmForeign(question); });
  showMarks();
}

bool TFilesetsPage::confirmForeign(const std::string& question) const {
  // Only Yes counts as consent; No, Cancel or any other answer returns false.
  core::Question ask{"IncludeFileForeign", question, core::Buttons::YesNo, core::Answer::No};
  return core::asker(session_).ask(ask) == core::Answer::Yes;
}

std::filesystem::path TFilesetsPage::configurationFile() const {
  // The user settings file in the session's data folder, used both to read and to store the
  // user-defined combination.
  return core::dataFolder(session_) / config::kUserSettingsFile;
}

}  // namespace kv::ui
