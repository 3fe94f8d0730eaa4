#include "scan/fix_types.h"

#include <array>

#include "config/messages.h"

namespace kv::scan {
namespace {

struct FixTypeRow {
  TTarvexFixType type;
  std::string_view messageKey;  // empty: no message
  std::string_view builtInText;
  std::string_view lineName;  // empty: not used in result lines
};

constexpr std::array<FixTypeRow, kFixTypeCount> kFixTypes = {{
    {ftUnknown, "", "Unknown", ""},
    {ftStatus, "", "Status", "Status"},
    {ftRegistryValue, "ResultsRegistryValue", "Registry Value", "RegyValue"},
    {ftRegistryKey, "ResultsRegistryKey", "Registry Key", "RegyKey"},
    {ftRegistryChange, "ResultsRegistryChange", "Registry Change", "RegyChange"},
    {ftRegistryRemove, "", "Registry Remove", "RegyRemove"},
    {ftFile, "ResultsFile", "File", "File"},
    {ftDirectory, "ResultsDirectory", "Directory", "Directory"},
    {ftReplaceFile, "ResultsFileReplace", "Replace File", "ReplaceFile"},
    {ftChangeFile, "ResultsFileChange", "Browser Config", "ChangeFile"},
    {ftBackupFile, "ResultsFileBackup", "Backup File", "BackupFile"},
    {ftMoveFile, "ResultsFileMove", "Move File", "MoveFile"},
    {ftRASEntry, "ResultsPhonebook", "RAS Entry", ""},
    {ftHostRedirect, "ResultsHost", "Redirected Host", ""},
    {ftWinsock, "ResultsWinsick", "Network Driver", ""},
    {ftUninstaller, "ResultsUninstaller", "Uninstaller", ""},
    {ftCacheCookie, "ResultsCacheCookie", "Browser: Cookie", ""},
    {ftCacheCache, "ResultsCacheCache", "Browser: Cache", ""},
    {ftCacheHistory, "ResultsCacheHistory", "Browser: History", ""},
    {ftCacheBookmark, "ResultsCacheBookmark", "Browser: Bookmark", ""},
    {ftTracksCookies, "ResultsCacheCookie", "Browser: Cookie", ""},
    {ftTracksCache, "ResultsCacheCache", "Browser: Cache", ""},
    {ftTracksHistory, "ResultsCacheHistory", "Browser: History", ""},
    {ftIniChange, "ResultsIniChange", "INI File (Change Key)", ""},
    {ftIniDelete, "ResultsIniDelete", "INI File (Delete Key)", ""},
    {ftIniRemove, "ResultsIniRemove", "INI File (Remove Content)", ""},
}};

struct MainTypeName {
  TTarvexMainType type;
  std::string_view lineName;
};

constexpr std::array<MainTypeName, 3> kMainTypeNames = {{
    {mtTarvex, "Tarvex"},
    {mtUsageTracking, "UsageTracking"},
    {mtSystemInternals, "SystemInternals"},
}};

// A value cast from a number read elsewhere may lie outside the table.
const FixTypeRow& rowOf(TTarvexFixType type) {
  return type < kFixTypeCount ? kFixTypes[type] : kFixTypes[ftUnknown];
}

}  // namespace

std::string FixTypeName(TTarvexFixType type) {
  const FixTypeRow& row = rowOf(type);
  std::string text = row.messageKey.empty() ? std::string() : config::Message(row.messageKey);
  return text.empty() ? std::string(row.builtInText) : text;
}

bool isFileLikeFixType(TTarvexFixType type) {
  return type == ftFile || type == ftReplaceFile || type == ftChangeFile || type == ftMoveFile;
}

bool isRegistryFixType(TTarvexFixType type) { return type >= ftRegistryValue && type <= ftRegistryRemove; }

std::optional<TTarvexFixType> fixTypeFromLineName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const auto& row : kFixTypes)
    if (row.lineName == name) return row.type;
  return std::nullopt;
}

std::string_view fixTypeLineName(TTarvexFixType type) { return rowOf(type).lineName; }

std::optional<TTarvexMainType> mainTypeFromLineName(std::string_view name) {
  for (const auto& entry : kMainTypeNames)
    if (entry.lineName == name) return entry.type;
  return std::nullopt;
}

std::string_view mainTypeLineName(TTarvexMainType type) {
  for (const auto& entry : kMainTypeNames)
    if (entry.type == type) return entry.lineName;
  return {};
}

}  // namespace kv::scan
