/*
 * Holds one constant row per fix type and answers every fix-type lookup from it. fixTypeRow
 * indexes the table directly, using the ftUnknown row for numbers outside the enumeration. The
 * other fix-type queries each read one field of the row it returns. Compile-time checks require
 * exactly kFixTypeCount rows, each at the index of its own enumerator, which is what makes the
 * direct indexing valid. Result-line names of fix types and main types are found by exact,
 * case-sensitive linear search, main types in a separate three-entry table.
 */
#include "scan/fix_types.h"

#include <array>

#include "config/messages.h"

namespace kv::scan {
namespace {

using Line = LineForm;
using Icon = FixTypeIcon;
using Place = LocationForm;
// These name the two trailing booleans of a row so that true values read by meaning; false is
// written plainly.
constexpr bool kReported = true;
constexpr bool kOneFile = true;

// type, message key, built-in text, result-line name, result-line form, icon,
// location form, whether reports show the location, whether it names one file.
constexpr auto kFixTypes = std::to_array<FixTypeRow>({
    {ftUnknown, "", "Unknown", "", Line::None, Icon::None, Place::None, false, false},
    {ftStatus, "", "Status", "Status", Line::Status, Icon::None, Place::None, false, false},
    {ftRegistryValue, "ResultsRegistryValue", "Registry Value", "RegyValue", Line::Registry, Icon::Registry,
     Place::RegistryValue, kReported, false},
    {ftRegistryKey, "ResultsRegistryKey", "Registry Key", "RegyKey", Line::Registry, Icon::Registry, Place::RegistryKey,
     kReported, false},
    {ftRegistryChange, "ResultsRegistryChange", "Registry Change", "RegyChange", Line::Registry, Icon::Registry,
     Place::RegistryChange, kReported, false},
    {ftRegistryRemove, "", "Registry Remove", "RegyRemove", Line::None, Icon::Registry, Place::RegistryRemove,
     kReported, false},
    {ftFile, "ResultsFile", "File", "File", Line::File, Icon::File, Place::File, kReported, kOneFile},
    {ftDirectory, "ResultsDirectory", "Directory", "Directory", Line::File, Icon::Directory, Place::Folder, kReported,
     false},
    {ftReplaceFile, "ResultsFileReplace", "Replace File", "ReplaceFile", Line::File, Icon::File, Place::File, kReported,
     kOneFile},
    {ftChangeFile, "ResultsFileChange", "Browser Config", "ChangeFile", Line::File, Icon::File, Place::File, kReported,
     kOneFile},
    {ftBackupFile, "ResultsFileBackup", "Backup File", "BackupFile", Line::File, Icon::PlainFile, Place::File,
     kReported, false},
    {ftMoveFile, "ResultsFileMove", "Move File", "MoveFile", Line::File, Icon::File, Place::File, kReported, kOneFile},
    {ftRASEntry, "ResultsPhonebook", "RAS Entry", "", Line::None, Icon::RasEntry, Place::Value, false, false},
    {ftHostRedirect, "ResultsHost", "Redirected Host", "", Line::None, Icon::Network, Place::HostEntry, kReported,
     false},
    {ftWinsock, "ResultsWinsick", "Network Driver", "", Line::None, Icon::Network, Place::Key, false, false},
    {ftUninstaller, "ResultsUninstaller", "Uninstaller", "", Line::None, Icon::Uninstaller, Place::FileName, kReported,
     false},
    {ftCacheCookie, "ResultsCacheCookie", "Browser: Cookie", "", Line::None, Icon::Cookie, Place::Value, false, false},
    {ftCacheCache, "ResultsCacheCache", "Browser: Cache", "", Line::None, Icon::None, Place::Value, false, false},
    {ftCacheHistory, "ResultsCacheHistory", "Browser: History", "", Line::None, Icon::History, Place::Value, false,
     false},
    {ftCacheBookmark, "ResultsCacheBookmark", "Browser: Bookmark", "", Line::None, Icon::BookmarkOrCache, Place::Value,
     false, false},
    {ftTracksCookies, "ResultsCacheCookie", "Browser: Cookie", "", Line::None, Icon::Cookie, Place::KeyInFolder, false,
     false},
    {ftTracksCache, "ResultsCacheCache", "Browser: Cache", "", Line::None, Icon::BookmarkOrCache, Place::KeyInFolder,
     false, false},
    {ftTracksHistory, "ResultsCacheHistory", "Browser: History", "", Line::None, Icon::History, Place::KeyInFolder,
     false, false},
    {ftIniChange, "ResultsIniChange", "INI File (Change Key)", "", Line::None, Icon::IniFile, Place::FileName, false,
     false},
    {ftIniDelete, "ResultsIniDelete", "INI File (Delete Key)", "", Line::None, Icon::IniFile, Place::FileName, false,
     false},
    {ftIniRemove, "ResultsIniRemove", "INI File (Remove Content)", "", Line::None, Icon::IniFile, Place::FileName,
     false, false},
});
// Adding an enumerator without a row, or a row without an enumerator, stops compilation here.
static_assert(kFixTypes.size() == kFixTypeCount, "one row per fix type");
static_assert(
    [] {
      // This runs at compile time. A row out of place, say ftFile at index 5, fails the build
      // instead of making fixTypeRow return the wrong row.
      for (std::size_t i = 0; i < kFixTypes.size(); ++i)
        if (kFixTypes[i].type != i) return false;
      return true;
    }(),
    "rows in the order of the enumeration");

// Pairs a main type with the name result lines use for it.
struct MainTypeName {
  TTarvexMainType type;
  std::string_view lineName;
};

// Only these three main types have line names; mtStatus, for example, gives an empty name and is
// never parsed from a line.
constexpr std::array<MainTypeName, 3> kMainTypeNames = {{
    {mtTarvex, "Tarvex"},
    {mtUsageTracking, "UsageTracking"},
    {mtSystemInternals, "SystemInternals"},
}};

}  // namespace

const FixTypeRow& fixTypeRow(TTarvexFixType type) {
  // A number read from a file, such as 200, is not below kFixTypeCount (26), so it gets the
  // ftUnknown row rather than reading past the table.
  return type < kFixTypeCount ? kFixTypes[type] : kFixTypes[ftUnknown];
}

std::string FixTypeName(TTarvexFixType type) {
  const FixTypeRow& row = fixTypeRow(type);
  // Types with no key skip the lookup. A lookup that returns empty also falls back, so ftStatus
  // always reads "Status".
  std::string text = row.messageKey.empty() ? std::string() : config::Message(row.messageKey);
  return text.empty() ? std::string(row.builtInText) : text;
}

// True only for ftFile, ftReplaceFile, ftChangeFile and ftMoveFile; ftBackupFile and ftDirectory
// give false.
bool isFileLikeFixType(TTarvexFixType type) { return fixTypeRow(type).namesOneFile; }

// Decided by the icon alone, so ftRegistryRemove counts even though its line form is None.
bool isRegistryFixType(TTarvexFixType type) { return fixTypeRow(type).icon == FixTypeIcon::Registry; }

std::optional<TTarvexFixType> fixTypeFromLineName(std::string_view name) {
  // Checked first because many rows have an empty line name, and "" would otherwise match
  // ftUnknown, the first row.
  if (name.empty()) return std::nullopt;
  for (const auto& row : kFixTypes)
    if (row.lineName == name) return row.type;
  return std::nullopt;
}

// Empty for types without a line name, including out-of-range numbers through the ftUnknown row.
std::string_view fixTypeLineName(TTarvexFixType type) { return fixTypeRow(type).lineName; }

// No empty-name check is needed here, since every entry has a non-empty name.
std::optional<TTarvexMainType> mainTypeFromLineName(std::string_view name) {
  for (const auto& entry : kMainTypeNames)
    if (entry.lineName == name) return entry.type;
  return std::nullopt;
}

std::string_view mainTypeLineName(TTarvexMainType type) {
  for (const auto& entry : kMainTypeNames)
    if (entry.type == type) return entry.lineName;
  // Main types missing from the table, such as mtFinished, give an empty view.
  return {};
}

}  // namespace kv::scan
