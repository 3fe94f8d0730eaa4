// The 35 kinds of places Windows starts programs from, as data: what the
// list shows for each and where it reads it.
#pragma once

#include <array>
#include <string_view>

namespace kv::tools {

enum class TStartupLocation {
  slLocalRun, slUserRun, slLocalRunServices, slUserRunServices, slLocalRunOnce, slUserRunOnce,
  slLocalRunOnceEx, slUserRunOnceEx, slLocalStartup, slUserStartup, slDisabledStartup, slWinIniLoad,
  slWinIniRun, slSystemIniShell, slLocalWinLogonNotify, slLocalWinLogonUserInit, slLocalWinLogonShell,
  slLocalWinLogonTaskman, slLocalWinLogonSystem, slLocalWinLogonGina, slLocalSessMngrBootExec,
  slLocalCPAutoRun, slUserCPAutoRun, slUserNTWindowsLoad, slUserNTWindowsRun, slUserPolicyShell,
  slUserScreenSaver, slUserPolicyScreenSaver, slLocalSafeBootAltShell, slUserPolicyExplorer,
  slLocalPolicyExplorer, slLocalSesssMngrKnownDLLs, slLocalPrintMonitor, slLocalFileExtensionHandler,
  slUserFileExtensionHandler,
};
inline constexpr int kStartupLocationCount = 35;

// "HK_LM:Run", "Startup (user)", ...
std::string_view LocationString(TStartupLocation location);
// Whether the place lies in the machine's hives (or folders) rather than in
// a user's.
bool IsMachineLocation(TStartupLocation location);

enum class TStartupStatus { ssActive, ssDisabled1, ssDisabled2, ssDisabled3 };
std::string_view StatusName(TStartupStatus status);

// The run keys (without a leading backslash), and the key suffix of each
// status.
inline constexpr std::array<std::string_view, 4> kRunKeys = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx",
};
std::string_view StatusSuffix(TStartupStatus status);

// The places read from fixed keys, in the order the list reads them.
enum class FixedPlaceKind {
  Value,       // one named value (of a multi-string only the first line)
  EveryValue,  // every value of the key
  Subkeys,     // every subkey holding the named value
};
struct FixedPlace {
  TStartupLocation location;
  bool user;
  FixedPlaceKind kind;
  std::string_view key;  // below the hive root, without a leading backslash
  std::string_view value;
};
inline constexpr std::string_view kWinlogonKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
inline constexpr std::string_view kNotifyKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify";
inline constexpr std::string_view kNotifyDisabledKey =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify_Disabled";
inline constexpr std::string_view kMsconfigStartupKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupfolder";
extern const std::array<FixedPlace, 21> kFixedPlaces;

// The places in the Windows folder's old INI files: the file, its section
// and the key of the active entry ("-" appended for a disabled one).
struct IniPlace {
  TStartupLocation location;
  std::string_view file;
  std::string_view section;
  std::string_view key;
};
inline constexpr std::array<IniPlace, 3> kIniPlaces = {{
    {TStartupLocation::slWinIniLoad, "win.ini", "Windows", "Load"},
    {TStartupLocation::slWinIniRun, "win.ini", "Windows", "Run"},
    {TStartupLocation::slSystemIniShell, "system.ini", "Boot", "Shell"},
}};
// The INI place of an entry; nullptr for every other location.
const IniPlace* IniPlaceOf(TStartupLocation location);

}  // namespace kv::tools
