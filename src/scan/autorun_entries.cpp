/*
 * Collects every string value under four Run-style keys of both the user and the machine root, and
 * works out which program an autorun value's data starts. readAutorunEntries resolves each root
 * and key to its registry locations and reads their values through a key cache. autorunProgramPath
 * applies a fixed order of parsing rules to one data string.
 */
#include "scan/autorun_entries.h"

#include <array>

#include "scan/registry_key_cache.h"
#include "scan/system_rule.h"

namespace kv::scan {
namespace {

constexpr std::array<std::string_view, 4> kRunKeys = {
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServiceOnce",
};

// ASCII only, so that positions found in it are positions in the data.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

std::vector<AutorunEntry> readAutorunEntries(const ScanContext& scan) {
  std::vector<AutorunEntry> out;
  RegistryKeyCache keys(scan.target.registry());
  for (std::string_view root : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"})
    for (std::string_view runKey : kRunKeys)
      for (const RegistryLocation& at : registryRuleLocations(root, runKey, scan.scope, scan.target.registry())) {
        // A null value list means the key is absent at that location, so the location is skipped.
        const auto* values = keys.values(at.root, at.view, at.keyPath);
        if (!values) continue;
        for (const auto& value : *values)
          if (auto data = stringData(value)) out.push_back({at, value.name, std::move(*data)});
      }
  return out;
}

std::string autorunProgramPath(std::string_view data, const std::function<bool(std::string_view)>& fileExists) {
  if (fileExists(data)) return std::string(data);
  const std::string folded = upper(data);
  // The upper-cased copy is used only for finding positions; the returned text is cut from the
  // original data, so its case is kept.
  if (folded.starts_with("RUNDLL32")) {
    const auto blank = data.find(' ');
    const auto comma = data.find(',');
    // "rundll32 foo.dll,Entry" gives "foo.dll"; if the first comma comes before the first blank,
    // this rule is skipped.
    if (blank != std::string_view::npos && comma != std::string_view::npos && comma > blank)
      return std::string(data.substr(blank + 1, comma - blank - 1));
  }
  if (const auto open = data.find('"'); open != std::string_view::npos) {
    const auto close = data.find('"', open + 1);
    if (close != std::string_view::npos) return std::string(data.substr(open + 1, close - open - 1));
  }
  // For "C:\a.exe /x", "EXE " is found at 5 and 8 characters are kept, giving "C:\a.exe"; no dot
  // is required by this rule.
  if (const auto exe = folded.find("EXE "); exe != std::string::npos) return std::string(data.substr(0, exe + 3));
  if (const auto exe = folded.find(".EXE"); exe != std::string::npos) return std::string(data.substr(0, exe + 4));
  return std::string(data);
}

}  // namespace kv::scan
