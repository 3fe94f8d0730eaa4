/*
 * Builds and edits the list of file sets a scan may cover. rebuild lays out the sets from the
 * catalogue, restoreState then applies saved marks and durations by caption, setChecked applies
 * the user's changes with the group rules, and selection totals the checked sets for the scan. All
 * state lives in sets_, whose first entry after rebuild is the spyware group.
 */
#include "rules/file_set_list.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "config/messages.h"

namespace kv::rules {
namespace {

constexpr int kSpywareGroupChecks = 29;
constexpr int kUsageTrackGroupChecks = 3;
constexpr int kGroupIndent = 0;
constexpr int kRuleFileIndent = 2;
constexpr double kSecondsPerDay = 86400.0;
// Must equal the mark that FileSet::isForeign tests for.
constexpr std::string_view kForeignMark = "-";
// File sets that start unchecked when no mark was saved for them.
constexpr std::array<std::string_view, 1> kUncheckedFileCaptions = {"Tracks.uti"};
// These are message keys: captions are compared with their translated text, not with the keys.
constexpr std::array<std::string_view, 2> kUncheckedGroupKeys = {"Internal2", "Internal3"};

bool isUncheckedByDefault(std::string_view caption) {
  for (auto name : kUncheckedFileCaptions)
    if (equalsAnsiNoCase(caption, name)) return true;
  for (auto key : kUncheckedGroupKeys)
    if (caption == config::Message(key)) return true;
  return false;
}

FileSet groupSet(std::string_view captionKey, std::string_view descriptionKey, int checks, FileSetKind kind) {
  FileSet set;
  set.caption = config::Message(captionKey);
  set.description = config::Message(descriptionKey);
  set.checks = checks;
  set.indent = kGroupIndent;
  set.kind = kind;
  return set;
}

FileSet fileSet(const TIncludeFileItem& item, std::string_view languageName, FileSetKind kind) {
  FileSet set;
  set.caption = item.DisplayName;
  set.description = valueOf(item.Descriptions, languageName);
  set.checks = item.Count;
  set.indent = kRuleFileIndent;
  set.kind = kind;
  set.item = item;
  // A file whose header checksum does not match gets the foreign mark, which makes checking it ask
  // for confirmation.
  set.checksum = item.ChecksumMatches() ? item.ChecksumReal : std::string(kForeignMark);
  return set;
}

// Anything there, file or not: the scan says why what is no rule file
// cannot be read rather than leave it out unnoticed.
bool isExistingFile(const std::filesystem::path& path) {
  // An error during the test reads as absent, so such a file is left out of the selection.
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

// The order is fixed: the spyware group first (setChecked relies on index 0), its ".tvi" files,
// the usage-track group, then its ".uti" files, each kind in catalogue order.
void FileSetList::rebuild(const TIncludeFileList& catalogue, std::string_view languageName) {
  sets_.clear();
  sets_.push_back(
      groupSet("Internal1", "InternalDescription1", kSpywareGroupChecks, FileSetKind::SpywareGroup));
  for (const auto& item : catalogue.Items())
    if (item.Extension == "tvi") sets_.push_back(fileSet(item, languageName, FileSetKind::SpywareFile));
  sets_.push_back(
      groupSet("Internal3", "InternalDescription3", kUsageTrackGroupChecks, FileSetKind::UsageTrackGroup));
  for (const auto& item : catalogue.Items())
    if (item.Extension == "uti") sets_.push_back(fileSet(item, languageName, FileSetKind::UsageTrackFile));
}

void FileSetList::restoreState(const FileSetState& saved) {
  for (auto& set : sets_) {
    const auto mark = saved.marks.find(set.caption);
    // Captions match without regard to case, so sets with equal captions share one saved mark and
    // duration.
    set.checked = mark != saved.marks.end() ? mark->second : !isUncheckedByDefault(set.caption);
    const auto duration = saved.durations.find(set.caption);
    set.duration = duration != saved.durations.end() ? duration->second : 0.0;
  }
}

FileSetState FileSetList::saveState() const {
  FileSetState state;
  for (const auto& set : sets_) {
    // emplace keeps the first set's value when two sets share a caption.
    state.marks.emplace(set.caption, set.checked);
    state.durations.emplace(set.caption, set.duration);
  }
  return state;
}

void FileSetList::setChecked(std::size_t index, bool checked, const ConfirmForeign& confirm) {
  FileSet& set = sets_.at(index);
  if (index == 0) checked = true;  // the built-in spyware group always runs
  set.checked = checked;
  // Without a confirm callback a foreign set stays checked.
  if (checked && set.isForeign() && confirm &&
      !confirm(set.caption + ": " + config::Message("IncludeFileForeign")))
    set.checked = false;
  // Runs after the confirmation, so a declined foreign usage-track file does not check its group.
  if (set.kind == FileSetKind::UsageTrackFile && set.checked) {
    for (auto& other : sets_)
      if (other.kind == FileSetKind::UsageTrackGroup) other.checked = true;
  }
  // The reverse rule: an unchecked usage-track group unchecks every usage-track file.
  if (set.kind == FileSetKind::UsageTrackGroup && !set.checked) {
    for (auto& other : sets_)
      if (other.kind == FileSetKind::UsageTrackFile) other.checked = false;
  }
}

void FileSetList::storeDuration(std::string_view caption, double days) {
  for (auto& set : sets_)
    if (set.caption == caption) {
      set.duration = days;
      return;
    }
}

std::string FileSetList::hint(std::size_t index) const {
  const FileSet& set = sets_.at(index);
  std::string hint;
  if (set.item) hint = "File: " + set.item->Filename.string() + "\n";
  hint += "Number of detection rules: " + std::to_string(set.checks) + "\n";
  hint += "Estimated scan duration (min:sec): " + formatMinutesSeconds(set.duration);
  return hint;
}

ScanSelection FileSetList::selection() const {
  ScanSelection selection;
  for (const auto& set : sets_) {
    if (!set.checked) continue;
    selection.checks += set.checks;
    selection.estimate += set.duration;
    if (set.kind == FileSetKind::SpywareGroup) selection.spywareGroup = true;
    if (set.kind == FileSetKind::UsageTrackGroup) selection.usageTrackGroup = true;
    // Groups have no file and missing files are skipped here, but both have already added their
    // checks and duration above.
    if (!set.item || !isExistingFile(set.item->Filename)) continue;
    auto& files = set.kind == FileSetKind::SpywareFile ? selection.spywareFiles : selection.usageTrackFiles;
    files.push_back(set.item->Filename);
  }
  return selection;
}

std::string formatMinutesSeconds(double days) {
  // Days become whole seconds: 0.001 days is 86.4 s, rounded to 86 and written "01:26". Minutes
  // are not wrapped into hours, so one day gives "1440:00".
  const long total = std::lround(days * kSecondsPerDay);
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
  return text;
}

}  // namespace kv::rules
