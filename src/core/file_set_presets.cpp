/*
 * Works out check marks for the file-set list, either from a preset or from the user's stored
 * combination, and applies them. Each preset is a test on one set, found through a small table.
 * presetMarks runs the test for every set in list order. applyMarks then passes only the marks
 * that differ through the list's own setChecked.
 */
#include "core/file_set_presets.h"

#include <string_view>

#include "rules/ansi_case.h"

namespace kv::core {
namespace {

using rules::FileSet;
using rules::FileSetKind;

bool endsWithNoCase(std::string_view text, std::string_view ending) {
  // The size test comes first, so substr never starts before the text. Example: "ABC.TVI" ends
  // with "C.TVI", while "A.TVI" does not.
  return text.size() >= ending.size() && rules::equalsAnsiNoCase(text.substr(text.size() - ending.size()), ending);
}

bool isSpywareGroup(const FileSet& set) { return set.kind == FileSetKind::SpywareGroup; }
// indent > 0 limits the test to files inside a group, so a group caption with the same ending does
// not match.
bool isMostActive(const FileSet& set) { return set.indent > 0 && endsWithNoCase(set.caption, "C.TVI"); }

bool all(const FileSet&) { return true; }
bool minimal(const FileSet& set) {
  return isSpywareGroup(set) || rules::equalsAnsiNoCase(set.caption, "TARVEXS.TVI") || isMostActive(set);
}
bool mostActive(const FileSet& set) { return isSpywareGroup(set) || isMostActive(set); }
bool spywareOnly(const FileSet& set) {
  return isSpywareGroup(set) || (set.indent > 0 && endsWithNoCase(set.caption, ".TVI"));
}
bool tracksOnly(const FileSet& set) {
  return set.kind == FileSetKind::UsageTrackGroup || (set.indent > 0 && endsWithNoCase(set.caption, ".UTI"));
}

struct PresetRule {
  FileSetPreset preset;
  bool (*checks)(const FileSet&);
};

constexpr PresetRule kPresetRules[] = {
    {FileSetPreset::All, all},
    {FileSetPreset::Minimal, minimal},
    {FileSetPreset::MostActive, mostActive},
    {FileSetPreset::SpywareOnly, spywareOnly},
    {FileSetPreset::TracksOnly, tracksOnly},
};

}  // namespace

std::vector<bool> presetMarks(const std::vector<FileSet>& sets, FileSetPreset preset) {
  // A preset missing from the table falls back to checking every set. If a preset were listed
  // twice, the last rule would win.
  bool (*checks)(const FileSet&) = all;
  for (const PresetRule& rule : kPresetRules)
    if (rule.preset == preset) checks = rule.checks;
  std::vector<bool> marks;
  for (const FileSet& set : sets) marks.push_back(checks(set));
  return marks;
}

std::vector<bool> userPresetMarks(const std::vector<FileSet>& sets, const config::IniFile& ini) {
  std::vector<bool> marks;
  // Only the exact text "1" checks a set; a missing key reads as "0".
  for (const FileSet& set : sets) marks.push_back(ini.read(kUserPresetSection, set.caption).value_or("0") == "1");
  return marks;
}

void storeUserPreset(const std::vector<FileSet>& sets, config::IniFile& ini) {
  for (const FileSet& set : sets) ini.write(kUserPresetSection, set.caption, set.checked ? "1" : "0");
}

void applyMarks(rules::FileSetList& list, const std::vector<bool>& marks,
                const rules::FileSetList::ConfirmForeign& confirm) {
  // Both bounds are checked, so a marks vector of another length only touches the sets both have.
  // Unchanged sets are skipped, so confirm is only asked about real changes.
  for (std::size_t i = 0; i < marks.size() && i < list.items().size(); ++i)
    if (list.items()[i].checked != marks[i]) list.setChecked(i, marks[i], confirm);
}

}  // namespace kv::core
