/*
 * Gives each TStartupLocation its display label, lists the fixed registry places the startup list
 * reads, and answers small lookups: a location's INI place, whether it belongs to the machine or a
 * user, and a status's name and key suffix. The label table is indexed by the enum's underlying
 * value, so its order must follow the enum declaration exactly. kFixedPlaces is read in array
 * order, and its `user` flags agree with IsMachineLocation for every entry.
 */
#include "tools/startup_places.h"

namespace kv::tools {
namespace {

using enum TStartupLocation;

// Entry i is the label of the enum value i, 35 in all to match kStartupLocationCount. slWinIniLoad
// and slWinIniRun both show "Win.ini". An enum member added without a string here shifts every
// later label by one.
constexpr std::array<std::string_view, kStartupLocationCount> kLocationStrings = {
    "HK_LM:Run", "HK_CU:Run", "HK_LM:RunServices", "HK_CU:RunServices", "HK_LM:RunOnce", "HK_CU:RunOnce",
    "HK_LM:RunOnceEx", "HK_CU:RunOnceEx", "Startup (common)", "Startup (user)", "Startup (disabled)", "Win.ini",
    "Win.ini", "System.ini", "WinLogon", "User Init", "Shell", "Task Manager", "NT System", "GINA",
    "Boot Execute", "CP AutoRun (common)", "CP AutoRun (user)", "NT Load", "NT Run", "User Shell Policy",
    "Screen Saver", "Screen Saver Policy", "Safe Boot Shell", "Explorer Policy (user)",
    "Explorer Policy (common)", "Known DLLs", "Print Monitor", "File extension handler (common)",
    "File extension handler (user)",
};

constexpr std::string_view kExplorerRun = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
constexpr std::string_view kCommandProcessor = "SOFTWARE\\Microsoft\\Command Processor";
constexpr std::string_view kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr std::string_view kExeOpen = "SOFTWARE\\Classes\\exefile\\shell\\open\\command";
constexpr std::string_view kNtWindows = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows";

}  // namespace

// The `user` flag picks the user hive over the machine one. The two PolicyExplorer entries and the
// two CPAutoRun entries share one key and differ only by that flag.
const std::array<FixedPlace, 21> kFixedPlaces = {{
    {slLocalCPAutoRun, false, FixedPlaceKind::Value, kCommandProcessor, "AutoRun"},
    {slLocalWinLogonNotify, false, FixedPlaceKind::Subkeys, kNotifyKey, "dllname"},
    {slLocalPrintMonitor, false, FixedPlaceKind::Subkeys, "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors", "Driver"},
    {slLocalPolicyExplorer, false, FixedPlaceKind::EveryValue, kExplorerRun, ""},
    {slLocalSesssMngrKnownDLLs, false, FixedPlaceKind::EveryValue,
     "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs", ""},
    {slLocalWinLogonUserInit, false, FixedPlaceKind::Value, kWinlogonKey, "UserInit"},
    {slLocalWinLogonShell, false, FixedPlaceKind::Value, kWinlogonKey, "Shell"},
    {slLocalWinLogonTaskman, false, FixedPlaceKind::Value, kWinlogonKey, "TaskMan"},
    {slLocalWinLogonSystem, false, FixedPlaceKind::Value, kWinlogonKey, "System"},
    {slLocalWinLogonGina, false, FixedPlaceKind::Value, kWinlogonKey, "GinaDLL"},
    {slLocalSessMngrBootExec, false, FixedPlaceKind::Value, kSessionManager, "BootExecute"},
    {slLocalSafeBootAltShell, false, FixedPlaceKind::Value, "SYSTEM\\CurrentControlSet\\Control\\SafeBoot",
     "AlternateShell"},
    {slLocalFileExtensionHandler, false, FixedPlaceKind::Value, kExeOpen, ""},
    {slUserPolicyExplorer, true, FixedPlaceKind::EveryValue, kExplorerRun, ""},
    {slUserNTWindowsLoad, true, FixedPlaceKind::Value, kNtWindows, "load"},
    {slUserNTWindowsRun, true, FixedPlaceKind::Value, kNtWindows, "run"},
    {slUserPolicyShell, true, FixedPlaceKind::Value, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
     "Shell"},
    {slUserCPAutoRun, true, FixedPlaceKind::Value, kCommandProcessor, "AutoRun"},
    {slUserScreenSaver, true, FixedPlaceKind::Value, "Control Panel\\Desktop", "SCRNSAVE.EXE"},
    {slUserPolicyScreenSaver, true, FixedPlaceKind::Value,
     "SOFTWARE\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop", "SCRNSAVE.EXE"},
    {slUserFileExtensionHandler, true, FixedPlaceKind::Value, kExeOpen, ""},
}};

// A linear search over the three INI entries. The returned pointer points into a constexpr array,
// so it stays valid for the whole program.
const IniPlace* IniPlaceOf(TStartupLocation location) {
  for (const IniPlace& place : kIniPlaces)
    if (place.location == location) return &place;
  return nullptr;
}

// at() throws std::out_of_range for any value cast into the enum beyond the 35 listed.
std::string_view LocationString(TStartupLocation location) {
  return kLocationStrings.at(static_cast<std::size_t>(location));
}

// Only these thirteen slUser locations count as the user's. Everything else is machine,
// slDisabledStartup and the INI places included, so a new user location must be added here or it
// is reported as machine.
bool IsMachineLocation(TStartupLocation location) {
  switch (location) {
    case slUserRun: case slUserRunServices: case slUserRunOnce: case slUserRunOnceEx: case slUserStartup:
    case slUserCPAutoRun: case slUserNTWindowsLoad: case slUserNTWindowsRun: case slUserPolicyShell:
    case slUserScreenSaver: case slUserPolicyScreenSaver: case slUserPolicyExplorer:
    case slUserFileExtensionHandler:
      return false;
    default:
      return true;
  }
}

// Indexed by the status's enum value, for example ssDisabled3 gives "Disabled (alt)". at() throws
// for a value outside the four.
std::string_view StatusName(TStartupStatus status) {
  constexpr std::array<std::string_view, 4> names = {"Active", "Disabled", "Disabled (old)", "Disabled (alt)"};
  return names.at(static_cast<std::size_t>(status));
}

// ssActive and ssDisabled3 have no suffix. ssDisabled2 turns kRunKeys[0] into "...\\Run-Disabled".
std::string_view StatusSuffix(TStartupStatus status) {
  switch (status) {
    case TStartupStatus::ssDisabled1: return "-";
    case TStartupStatus::ssDisabled2: return "-Disabled";
    default: return "";
  }
}

}  // namespace kv::tools
