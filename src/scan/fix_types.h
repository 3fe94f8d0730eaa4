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
// The last type + 1: a type added at the end takes ftIniRemove's place here.
inline constexpr int kFixTypeCount = ftIniRemove + 1;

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

// How the results list pictures an item of a fix type; the file, folder and
// registry pictures differ for usage tracks of the known browsers.
enum class FixTypeIcon : std::uint8_t {
  None,
  Registry,
  File,
  PlainFile,
  Directory,
  RasEntry,
  Network,
  Uninstaller,
  Cookie,
  History,
  BookmarkOrCache,
  IniFile,
};

// How an item's location is written in the results list and the reports.
enum class LocationForm : std::uint8_t {
  None,
  RegistryValue,   // key and value, with the part a "DataRemove" takes out
  RegistryKey,     // key and value
  RegistryChange,  // key and value, with the data it must not have
  RegistryRemove,  // key and value, with the data taken out
  Folder,          // the path
  File,            // path and file name
  Value,           // the value field alone
  HostEntry,       // host name "=" address
  Key,             // the key field alone
  FileName,        // the file name field alone
  KeyInFolder,     // key " (" path ")"
};

// The fields a result line of that type carries (plug-ins and converters).
enum class LineForm : std::uint8_t { None, Status, Registry, File };

// Everything the scan layer knows about a fix type, one row per type.
struct FixTypeRow {
  TTarvexFixType type;
  std::string_view messageKey;  // empty: no message
  std::string_view builtInText;
  std::string_view lineName;  // empty: not used in result lines
  LineForm lineForm;
  FixTypeIcon icon;
  LocationForm location;
  bool reportsLocation;  // the reports name the location
  bool namesOneFile;     // size, digest and date are reported
};

// The row of `type`; the ftUnknown row for a value outside the enumeration
// (a number read from a file may be anything).
const FixTypeRow& fixTypeRow(TTarvexFixType type);

// The message text of the fix type's key in the current language; the
// built-in English text when that is empty or the type has no key.
std::string FixTypeName(TTarvexFixType type);

// Items that name one file whose size, digest and date the reports give.
bool isFileLikeFixType(TTarvexFixType type);
// Items at a registry key.
bool isRegistryFixType(TTarvexFixType type);

// The names result lines of plug-ins and converters use ("RegyValue",
// "Tarvex", ...), compared exactly. Types without one give nullopt / empty.
std::optional<TTarvexFixType> fixTypeFromLineName(std::string_view name);
std::string_view fixTypeLineName(TTarvexFixType type);
std::optional<TTarvexMainType> mainTypeFromLineName(std::string_view name);
std::string_view mainTypeLineName(TTarvexMainType type);

}  // namespace kv::scan
