// What a result item is (main type), what was found and how it is fixed (fix
// type), and how far fixing got (status), with the names each is shown and
// written under.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::scan {

// Values 0 to 25; reports write the number.
enum TTarvexFixType : std::uint8_t {
  ftUnknown,
  ftStatus,
  ftRegistryValue,
  ftRegistryKey,
  ftRegistryChange,
  ftRegistryRemove,
  ftFile,
  ftDirectory,
  ftReplaceFile,
  ftChangeFile,
  ftBackupFile,
  ftMoveFile,
  ftRASEntry,
  ftHostRedirect,
  ftWinsock,
  ftUninstaller,
  ftCacheCookie,
  ftCacheCache,
  ftCacheHistory,
  ftCacheBookmark,
  ftTracksCookies,
  ftTracksCache,
  ftTracksHistory,
  ftIniChange,
  ftIniDelete,
  ftIniRemove,
};
inline constexpr int kFixTypeCount = 26;

// Values 0 to 7; the XML report writes the number.
enum TTarvexMainType : std::uint8_t {
  mtUnknown,
  mtStatus,
  mtFinished,
  mtFixing,
  mtTarvex,
  mtUsageTracking,
  mtSystemInternals,
  mtReadRecoveryInfo,
};

enum TMyScanResultStatus : std::uint8_t { srsNone, srsDone, srsError, srsStatus };

// The message text of the fix type's key in the current language; the
// built-in English text when that is empty or the type has no key.
std::string FixTypeName(TTarvexFixType type);

// ftFile, ftReplaceFile, ftChangeFile and ftMoveFile: items that name one file
// whose size, digest and date the reports give.
bool isFileLikeFixType(TTarvexFixType type);
// ftRegistryValue to ftRegistryRemove.
bool isRegistryFixType(TTarvexFixType type);

// The names result lines of plug-ins and converters use ("RegyValue",
// "Tarvex", ...), compared exactly. Types without one give nullopt / empty.
std::optional<TTarvexFixType> fixTypeFromLineName(std::string_view name);
std::string_view fixTypeLineName(TTarvexFixType type);
std::optional<TTarvexMainType> mainTypeFromLineName(std::string_view name);
std::string_view mainTypeLineName(TTarvexMainType type);

}  // namespace kv::scan
