/*
 * Behaviour of a single result item. It covers copying without losing the tree node, reading and
 * writing the "name=value" info lines, and deriving a threat level and whether fixing touches
 * machine-wide parts of the target. The info helpers match names ignoring case and act on the
 * first matching line only.
 */
#include "scan/scan_result.h"

#include <array>
#include <cctype>

#include "platform/text_codec.h"
#include "rules/comma_text.h"

namespace kv::scan {
namespace {

struct ThreatCategory {
  std::string_view prefix;
  int level;
};

// First match wins; the prefixes are the names of the rule files.
constexpr std::array<ThreatCategory, 12> kThreatCategories = {{
    {"adware", 3},
    {"dialer", 4},
    {"hijackers", 7},
    {"keyloggers", 7},
    {"malware", 10},
    {"pups", 2},
    {"security", 3},
    {"spyware", 9},
    {"trojans", 10},
    {"heavyduty", 10},
    {"lsp", 10},
    {"revision", 5},
}};

// Levels for items whose fileset fits no category; the fix type chooses among them.
constexpr int kBookmarkThreatLevel = 2;
constexpr int kBrowserTraceThreatLevel = 1;
constexpr int kDefaultThreatLevel = 5;

std::string_view nameOfLine(std::string_view line) { return line.substr(0, line.find('=')); }

}  // namespace

void TMyScanResult::Assign(const TMyScanResult& source) {
  if (&source == this) return;
  // The node is saved and put back because the plain copy assignment would otherwise take the
  // source's tree node, leaving two items pointing at one node.
  const std::size_t keptNode = node;
  *this = source;
  node = keptNode;
}

std::string TMyScanResult::DisplayName() const { return FFullKey.empty() ? "TMyScanResult" : FFullKey; }

std::string TMyScanResult::InfoValue(std::string_view name) const {
  for (const auto& line : FInfos) {
    const auto equals = line.find('=');
    // Lines without "=" are skipped. Only the first "=" splits a line, so for "Home=a=b" the name
    // is "Home" and the value is "a=b".
    if (equals != std::string::npos && platform::equalsNoCase(nameOfLine(line), name))
      return line.substr(equals + 1);
  }
  return {};
}

void TMyScanResult::SetInfoValue(std::string_view name, std::string_view value) {
  std::string line = std::string(name) + "=" + std::string(value);
  for (auto& existing : FInfos)
    if (existing.find('=') != std::string::npos && platform::equalsNoCase(nameOfLine(existing), name)) {
      existing = std::move(line);
      return;
    }
  FInfos.push_back(std::move(line));
}

void TMyScanResult::SetInfos(const rules::NameValueList& list) {
  FInfos.clear();
  for (const auto& [name, value] : list) FInfos.push_back(name + "=" + value);
}

std::string TMyScanResult::InfoText() const { return rules::joinCommaText(FInfos); }

int TMyScanResult::ThreatLevel() const {
  // The fileset is lowercased and tested by prefix in table order, so "Spyware_Extra" gives 9.
  // Only when no prefix fits does the fix type decide, with its ranges taken in the enum's
  // declared order.
  std::string category = FFileset;
  for (char& c : category) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& entry : kThreatCategories)
    if (category.starts_with(entry.prefix)) return entry.level;
  if (FFixType == ftCacheBookmark) return kBookmarkThreatLevel;
  if ((FFixType >= ftCacheCookie && FFixType <= ftCacheHistory) ||
      (FFixType >= ftTracksCookies && FFixType <= ftTracksHistory))
    return kBrowserTraceThreatLevel;
  return kDefaultThreatLevel;
}

bool TMyScanResult::NeedsAdminRightsToFix(std::span<const std::string> windowsFolders) const {
  // Registry items depend on the root key alone; HKEY_CURRENT_USER and the other roots need no
  // rights here.
  if (isRegistryFixType(FFixType)) return FRootKey == platform::RegRoot::LocalMachine;
  if (FFixType >= ftRASEntry && FFixType <= ftUninstaller) return true;
  const bool fileType = FFixType >= ftFile && FFixType <= ftMoveFile;
  const bool iniType = FFixType >= ftIniChange && FFixType <= ftIniRemove;
  if (!fileType && !iniType) return false;
  // INI items keep their file in Filename and leave Path empty.
  const std::string& where = iniType ? FFilename : FPath;
  for (std::string folder : windowsFolders) {
    if (folder.empty()) continue;
    // A trailing backslash is added before the prefix test, so "C:\Windows" becomes "C:\Windows\"
    // and a path under "C:\WindowsApps\" does not count as inside it.
    if (folder.back() != '\\') folder += '\\';
    if (platform::startsWithNoCase(where, folder)) return true;
  }
  return false;
}

}  // namespace kv::scan
