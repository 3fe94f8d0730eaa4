/*
 * Holds the fixed table of rule kinds as a compile-time array and answers lookups into it. Each
 * row gives a kind's field bounds, the zero-based indexes of its special fields (kNone where the
 * kind has no such field), the syntax, example and description texts for authors, a category, the
 * field count needed for evaluation, and whether evaluation waits until all rule files are read.
 * ruleKindRegistry exposes the whole table, findRuleKind finds one row by exact name, and
 * findEvaluatedKind narrows that to rows with a nonzero evaluation count. The table has static
 * storage, so the returned pointers and spans stay valid for the whole program.
 */
#include "rules/kind_registry.h"

#include <algorithm>
#include <array>

namespace kv::rules {
namespace {

// Marks a field index that a kind does not have; real indexes start at 0. In the File row, for
// example, the file name sits at index 1 (in
// "File:<$FILE_PROG>,<$SYSDIR>\\bad.dll,size[file]>=1000" that is "<$SYSDIR>\\bad.dll"), the file
// parameters and build parameters both sit at index 2, and the registry parameters are kNone
// because File has no such field.
constexpr int kNone = -1;
// These four category texts are the only values the rows put in the category column; every row
// names one of these constants instead of spelling the text.
constexpr std::string_view kFiles = "Files";
constexpr std::string_view kRegistry = "Registry";
// Category of the shortcut rows (DesktopIcon, QuickLaunchIcon, StartmenuItem and their ByLink
// forms), HostRedirect and the three Ini kinds.
constexpr std::string_view kFormats = "Special File Formats";
// Category of HandleFile, ModuleUsage, NTFile, WinSecCenter and Winsock.
constexpr std::string_view kApi = "Windows API";
// Placed in the atLeast column of kinds that are documented only, such as HandleFile, ProgramDir
// and WinSecCenter. findEvaluatedKind returns null for them, while findRuleKind still finds them,
// so their syntax, example and description remain available.
constexpr int kNoEvaluator = 0;
// Values of the deferred column, named so that each row reads as kDeferred or kNow. Exactly five
// rows are kDeferred: CLSID, DownloadDir, DownloadFile, Interface and Typelib; every other row is
// kNow.
constexpr bool kDeferred = true;
constexpr bool kNow = false;

// name, min, max, file name, file parameters, registry parameters, build
// parameters, description, reserved, reserved, class bits, syntax, example,
// description, category, fields needed to be evaluated, deferred.
constexpr auto kKinds = std::to_array<TValidTviCommand>({
    {"NoOp", 1, 99, kNone, 0, kNone, 0, kNone, kNone, kNone, 0,
     "NoOp:<advanced parameters with optional filename=>",
     "NoOp:\"filename=<$WINDIR>\\evil.exe,skipcount=2\"",
     "Tests a condition only; with skipcount, skips the following rules when it holds", kFiles, 1, kNow},
    {"AppID", 2, 3, kNone, kNone, kNone, 2, kNone, kNone, kNone, 2,
     "AppID:<application file name>,<application ID name>[,<build parameters>]", "AppID:badapp.exe,BadApp",
     "Application ID registration of a program", kRegistry, 2, kNow},
    {"AutoRun", 2, 3, 1, 2, kNone, 2, kNone, kNone, kNone, 16,
     "AutoRun:<value name>,<file name>[,<file parameters>]", "AutoRun:BadStarter,badstart.exe",
     "Autorun registry value with its program file", kRegistry, 2, kNow},
    {"AutoRunByFilename", 2, 3, 0, 2, kNone, 2, kNone, kNone, kNone, 32,
     "AutoRunByFilename:<file name>,<folder>[,<file parameters>]", "AutoRunByFilename:badstart.exe,<$SYSDIR>",
     "Autorun registry value found by its program file", kRegistry, 2, kNow},
    {"AutoRunByValue", 2, 3, kNone, 2, kNone, 2, kNone, kNone, kNone, 40,
     "AutoRunByValue:<value name>,<folder>[,<file parameters>]", "AutoRunByValue:BadStarter,<$PROGRAMFILES>",
     "Autorun registry value found by its name", kRegistry, 2, kNow},
    {"AutoStart", 2, 3, 0, 2, kNone, 2, kNone, kNone, kNone, 16,
     "AutoStart:<link or target name>,<folder>[,<file parameters>]", "AutoStart:badstart.lnk,<$STARTUP>",
     "Entry of an autostart folder", kFiles, 2, kNow},
    {"BrowserHelper", 1, 2, kNone, 1, kNone, 1, kNone, kNone, kNone, 15,
     "BrowserHelper:<helper or class name>[,<file parameters>]",
     "BrowserHelper:{00000000-1111-2222-3333-444444444444}", "Browser helper object", kRegistry, 1, kNow},
    {"BrowserHelperEx", 2, 2, kNone, 1, kNone, 1, kNone, kNone, kNone, 15,
     "BrowserHelperEx:<helper or class name>,<file parameters>", "BrowserHelperEx:BadHelper,flagifnofile=1",
     "Browser helper object, extended search", kRegistry, 2, kNow},
    {"CLSID", 1, 3, kNone, 2, kNone, 2, kNone, kNone, kNone, 4,
     "CLSID:<class name>[,<file name>[,<advanced parameters>]]", "CLSID:BadToolbar.Band,badband.dll",
     "Registered class; checked after all rule files", kRegistry, 1, kDeferred},
    {"CodeStoreDB", 1, 2, kNone, kNone, kNone, 1, kNone, kNone, kNone, 2,
     "CodeStoreDB:<part of a download URL>[,<build parameters>]", "CodeStoreDB:bad-downloads.example",
     "Downloaded program files entry", kRegistry, 1, kNow},
    {"DesktopIcon", 2, 3, 1, 2, kNone, 2, kNone, kNone, kNone, 15,
     "DesktopIcon:<link file name>,<target file name>[,<file parameters>]",
     "DesktopIcon:\"Free Offers.lnk\",offers.exe", "Shortcut on the desktop", kFormats, 2, kNow},
    {"DesktopIconByLink", 2, 3, 0, 2, kNone, 2, kNone, kNone, kNone, 15,
     "DesktopIconByLink:<target file name>,<partial flag>[,<file parameters>]",
     "DesktopIconByLink:offers.exe,1", "Any desktop shortcut to the target", kFormats, 2, kNow},
    {"Directory", 2, 3, kNone, 2, kNone, 2, 0, kNone, kNone, 1,
     "Directory:<usage>,<folder>[,<directory parameters>]", "Directory:<$DIR_PROG>,<$PROGRAMFILES>\\BadApp",
     "Folder", kFiles, 2, kNow},
    {"DownloadDir", 2, 3, kNone, kNone, kNone, 2, kNone, kNone, kNone, 1,
     "DownloadDir:<folder>,<recursive flag>[,<file parameters with filename=>]",
     "DownloadDir:<$DESKTOP>,0,filename=setup*.exe", "Adds folders to the download-folder check", kFiles, 2,
     kDeferred},
    {"DownloadFile", 1, 2, 0, 1, kNone, 1, kNone, kNone, kNone, 1,
     "DownloadFile:<file name>[,<file parameters>]", "DownloadFile:badsetup.exe",
     "File in the download folders", kFiles, 1, kDeferred},
    {"File", 2, 3, 1, 2, kNone, 2, 0, kNone, kNone, 1,
     "File:<usage>,<file name or pattern>[,<file parameters>]",
     "File:<$FILE_PROG>,<$SYSDIR>\\bad.dll,size[file]>=1000", "File", kFiles, 2, kNow},
    {"HandleFile", 2, 3, kNone, 2, kNone, 2, kNone, kNone, kNone, 16,
     "HandleFile:<file name>,<process name>[,<file parameters>]", "HandleFile:bad.dll,explorer.exe",
     "File held open by a process (documented, not evaluated)", kApi, kNoEvaluator, kNow},
    {"HostRedirect", 1, 4, kNone, kNone, kNone, 3, kNone, kNone, kNone, 1,
     "HostRedirect:<host name>[,<IP address>[,<host parameters>[,<build parameters>]]]",
     "HostRedirect:www.example.com,10.0.0.1", "Entry of the hosts file", kFormats, 1, kNow},
    {"IEExtension", 1, 2, kNone, kNone, kNone, 1, kNone, kNone, kNone, 6,
     "IEExtension:<part of an extension name or its class ID>[,<build parameters>]",
     "IEExtension:\"Bad Search\"", "Internet Explorer extension", kRegistry, 1, kNow},
    {"IELinks", 1, 2, kNone, kNone, kNone, 1, kNone, kNone, kNone, 83,
     "IELinks:<part of a link>[,<build parameters>]", "IELinks:bad-search.example",
     "Browser start, search and link settings", kRegistry, 1, kNow},
    {"IniValueChange", 6, 7, kNone, kNone, kNone, 6, 0, kNone, kNone, 1,
     "IniValueChange:<usage>,<INI file>,<section>,<value name>,<old data>,<new data>"
     "[,<build parameters>]",
     "IniValueChange:<$INI_SYSTEM>,<$WINDIR>\\system.ini,boot,shell,bad.exe,explorer.exe",
     "INI entry to change", kFormats, 6, kNow},
    {"IniValueDelete", 5, 6, kNone, kNone, kNone, 5, 0, kNone, kNone, 1,
     "IniValueDelete:<usage>,<INI file>,<section>,<value name>,<data>[,<build parameters>]",
     "IniValueDelete:<$INI_WIN>,<$WINDIR>\\win.ini,windows,load,bad.exe", "INI entry to delete", kFormats, 5,
     kNow},
    {"IniValueRemove", 6, 7, kNone, kNone, kNone, 6, 0, kNone, kNone, 1,
     "IniValueRemove:<usage>,<INI file>,<section>,<value name>,<data>,<data to remove>"
     "[,<build parameters>]",
     "IniValueRemove:<$INI_WIN>,<$WINDIR>\\win.ini,windows,run,bad.exe,bad.exe",
     "Part of an INI entry to remove", kFormats, 6, kNow},
    {"Interface", 2, 4, kNone, kNone, kNone, 3, kNone, kNone, kNone, 3,
     "Interface:<interface name>,<linked class>[,<type library name>[,<advanced parameters>]]",
     "Interface:IBadBand,BadToolbar.Band", "Registered interface; checked after all rule files", kRegistry, 2,
     kDeferred},
    {"ModuleUsage", 1, 2, 0, kNone, kNone, 1, kNone, kNone, kNone, 1,
     "ModuleUsage:<part of a module name>[,<advanced parameters>]", "ModuleUsage:badhook.dll",
     "Module usage entry", kApi, 1, kNow},
    {"MoveFile", 2, 3, 0, 2, kNone, 2, 0, kNone, kNone, 1,
     "MoveFile:<source file name>,<destination file name>[,<file parameters>]",
     "MoveFile:<$SYSDIR>\\bad.dll,<$SYSDIR>\\good.dll", "File to be moved", kFiles, 2, kNow},
    {"MRUList", 3, 4, kNone, kNone, kNone, 3, 0, kNone, kNone, 1,
     "MRUList:<usage>,<root key>,<key path>[,<build parameters>]",
     "MRUList:<$REG_MRU>,HKEY_CURRENT_USER,Software\\Example\\Recent",
     "Usage-track key whose values are blanked", kRegistry, 3, kNow},
    {"NTFile", 2, 3, 1, 2, kNone, 2, 0, kNone, kNone, 1,
     "NTFile:<usage>,<file name or pattern>[,<file parameters>]",
     "NTFile:<$FILE_SYSTEM>,<$SYSDIR>\\drivers\\hidden*.sys",
     "File found by native enumeration, also when hidden", kApi, 2, kNow},
    {"PersonalGroup", 2, 3, kNone, kNone, kNone, 2, kNone, kNone, kNone, 16,
     "PersonalGroup:<program group name>,<partial flag>[,<build parameters>]",
     "PersonalGroup:\"Bad Offers\",0", "Start-menu program group", kFiles, 2, kNow},
    {"ProgramDir", 1, 2, kNone, kNone, kNone, 1, kNone, kNone, kNone, 2,
     "ProgramDir:<folder below the program files>[,<build parameters>]", "ProgramDir:BadApp",
     "Folder below the program files (documented, not evaluated)", kFiles, kNoEvaluator, kNow},
    {"ProgramFile", 2, 3, 1, 2, kNone, 2, 0, kNone, kNone, 1,
     "ProgramFile:<usage>,<file below the program files>[,<file parameters>]",
     "ProgramFile:<$FILE_PROG>,BadApp\\bad.exe", "File below the program files (documented, not evaluated)",
     kFiles, kNoEvaluator, kNow},
    {"ProtocolFilter", 2, 3, kNone, 2, kNone, 2, kNone, kNone, kNone, 2,
     "ProtocolFilter:<filter name>,<class ID>[,<file parameters>]",
     "ProtocolFilter:text/html,{00000000-1111-2222-3333-444444444444}", "Protocol filter", kRegistry, 2,
     kNow},
    {"QuickLaunchIcon", 2, 3, 1, 2, kNone, 2, kNone, kNone, kNone, 15,
     "QuickLaunchIcon:<link file name>,<target file name>[,<file parameters>]",
     "QuickLaunchIcon:Offers.lnk,offers.exe", "Shortcut in the quick launch bar", kFormats, 2, kNow},
    {"QuickLaunchIconByLink", 2, 3, 0, 2, kNone, 2, kNone, kNone, kNone, 15,
     "QuickLaunchIconByLink:<target file name>,<partial flag>[,<file parameters>]",
     "QuickLaunchIconByLink:offers.exe,1", "Any quick-launch shortcut to the target", kFormats, 2, kNow},
    {"RegyChange", 4, 6, kNone, 5, 4, 4, 0, kNone, kNone, 1,
     "RegyChange:<usage>,<root key>,<key path>,<value=data>[,<registry parameters>"
     "[,<file parameters>]]",
     "RegyChange:<$REG_IESTARTPAGE>,HKEY_CURRENT_USER,\"Software\\Microsoft\\Internet Explorer\\Main\","
     "\"Start Page=about:blank\"",
     "Registry value that differs from the wanted data", kRegistry, 4, kNow},
    {"RegyFix", 4, 5, 4, kNone, kNone, 4, 0, kNone, kNone, 1,
     "RegyFix:<usage>,<root key>,<key path>,<value=data>[,<build parameters>]",
     "RegyFix:<$REG_WINLOGON>,HKEY_LOCAL_MACHINE,\"Software\\Microsoft\\Windows NT\\CurrentVersion\\"
     "Winlogon\",Shell=Explorer.exe",
     "Registry value to be set", kRegistry, 4, kNow},
    {"RegyKey", 4, 6, kNone, 5, 4, 4, 0, kNone, kNone, 1,
     "RegyKey:<usage>,<root key>,<key path>,<key name or pattern>[,<registry parameters>"
     "[,<file parameters>]]",
     "RegyKey:<$REG_SOFTWARE>,HKEY_LOCAL_MACHINE,Software,BadApp", "Registry key", kRegistry, 4, kNow},
    {"RegyRemove", 5, 6, kNone, 5, kNone, 5, 0, kNone, kNone, 1,
     "RegyRemove:<usage>,<root key>,<key path>,<value name>,<data to remove>[,<file parameters>]",
     "RegyRemove:<$REG_WINLOGON>,HKEY_LOCAL_MACHINE,\"Software\\Microsoft\\Windows NT\\CurrentVersion\\"
     "Winlogon\",Userinit,bad.exe",
     "Part of a registry value's data", kRegistry, 3, kNow},
    {"RegyValue", 4, 6, kNone, 5, 4, 4, 0, kNone, kNone, 1,
     "RegyValue:<usage>,<root key>,<key path>,<value name or pattern>[,<verify data>"
     "[,<file parameters>]]",
     "RegyValue:<$REG_AUTORUN>,HKEY_CURRENT_USER,Software\\Microsoft\\Windows\\CurrentVersion\\Run,"
     "BadStarter",
     "Registry value", kRegistry, 4, kNow},
    {"RootClass", 1, 2, kNone, kNone, kNone, 1, kNone, kNone, kNone, 5,
     "RootClass:<class name>[,<build parameters>]", "RootClass:BadToolbar.Band",
     "Registered class and its class IDs", kRegistry, 1, kNow},
    {"SharedDLL", 1, 2, 0, 1, kNone, 1, kNone, kNone, kNone, 1, "SharedDLL:<file name>[,<file parameters>]",
     "SharedDLL:<$SYSDIR>\\badshared.dll", "Registered shared DLL and its file", kRegistry, 1, kNow},
    {"StartmenuItem", 2, 3, 1, 2, kNone, 2, kNone, kNone, kNone, 15,
     "StartmenuItem:<link file name>,<target file name>[,<file parameters>]",
     "StartmenuItem:Offers.lnk,offers.exe", "Shortcut in the start menu", kFormats, 2, kNow},
    {"StartmenuItemByLink", 2, 3, 0, 2, kNone, 2, kNone, kNone, kNone, 15,
     "StartmenuItemByLink:<target file name>,<partial flag>[,<file parameters>]",
     "StartmenuItemByLink:offers.exe,\" 1\"", "Any start-menu shortcut to the target", kFormats, 2, kNow},
    {"StripADS", 5, 5, 1, 3, kNone, 3, 0, kNone, kNone, 4,
     "StripADS:<usage>,<file name or pattern>,<stream name pattern>,<host file parameters>,"
     "<stream parameters>",
     "StripADS:<$FILE_SYSTEM>,<$SYSDIR>\\*.dll,hidden*,,", "Alternate data stream", kFiles, 5, kNow},
    {"SystemDir", 2, 3, kNone, kNone, kNone, 2, 0, kNone, kNone, 1,
     "SystemDir:<usage>,<folder below the system folder>[,<build parameters>]",
     "SystemDir:<$DIR_SYSTEM>,badfolder", "Folder below the system folder (documented, not evaluated)",
     kFiles, kNoEvaluator, kNow},
    {"SystemFile", 2, 3, 1, 2, kNone, 2, 0, kNone, kNone, 1,
     "SystemFile:<usage>,<file below the system folder>[,<file parameters>]",
     "SystemFile:<$FILE_SYSTEM>,bad.dll", "File below the system folder (documented, not evaluated)", kFiles,
     kNoEvaluator, kNow},
    {"TCPIPAddress", 2, 3, kNone, kNone, kNone, 2, kNone, kNone, kNone, 5,
     "TCPIPAddress:<setting name>,<address>[,<build parameters>]", "TCPIPAddress:NameServer,10.0.0.1",
     "Network address setting (documented, not evaluated)", kRegistry, kNoEvaluator, kNow},
    {"TempDir", 1, 2, kNone, kNone, kNone, 1, kNone, kNone, kNone, 11,
     "TempDir:<folder name>[,<build parameters>]", "TempDir:badtemp", "Folder in the temporary folders",
     kFiles, 1, kNow},
    {"TempFile", 1, 2, 0, 1, kNone, 1, kNone, kNone, kNone, 11,
     "TempFile:<file name>[,<file parameters>[,<file name>]]", "TempFile:badtemp.exe",
     "File in each temporary folder", kFiles, 1, kNow},
    {"Typelib", 1, 2, kNone, kNone, kNone, 1, kNone, kNone, kNone, 3,
     "Typelib:<type library name>[,<advanced parameters>]", "Typelib:BadToolbarLib",
     "Registered type library; checked after all rule files", kRegistry, 1, kDeferred},
    {"UninstallByKey", 2, 3, kNone, kNone, kNone, 2, kNone, kNone, kNone, 1,
     "UninstallByKey:<uninstall key name>,<partial flag>[,<build parameters>]", "UninstallByKey:BadApp,0",
     "Uninstall entry by its key", kRegistry, 2, kNow},
    {"UninstallByName", 2, 3, kNone, kNone, kNone, 2, kNone, kNone, kNone, 1,
     "UninstallByName:<display name>,<partial flag>[,<build parameters>]", "UninstallByName:\"Bad App\",1",
     "Uninstall entry by its display name", kRegistry, 2, kNow},
    {"Uninstaller", 1, 2, kNone, kNone, kNone, 1, kNone, kNone, kNone, 1,
     "Uninstaller:<uninstaller name>[,<build parameters>]", "Uninstaller:badunin.exe",
     "Uninstaller of a program (documented, not evaluated)", kRegistry, kNoEvaluator, kNow},
    {"WinDir", 2, 3, kNone, kNone, kNone, 2, 0, kNone, kNone, 1,
     "WinDir:<usage>,<folder below the Windows folder>[,<build parameters>]",
     "WinDir:<$DIR_WINDOWS>,badfolder", "Folder below the Windows folder (documented, not evaluated)",
     kFiles, kNoEvaluator, kNow},
    {"WinFile", 2, 3, 1, 2, kNone, 2, 0, kNone, kNone, 1,
     "WinFile:<usage>,<file below the Windows folder>[,<file parameters>]", "WinFile:<$FILE_WINDOWS>,bad.exe",
     "File below the Windows folder (documented, not evaluated)", kFiles, kNoEvaluator, kNow},
    {"WinSecCenter", 3, 4, kNone, kNone, kNone, 3, kNone, kNone, kNone, 1,
     "WinSecCenter:<product kind>,<product name>,<state>[,<build parameters>]",
     "WinSecCenter:Antivirus,\"Fake Guard\",1", "Security center registration (documented, not evaluated)",
     kApi, kNoEvaluator, kNow},
    {"Winsock", 2, 4, 1, kNone, kNone, 3, kNone, kNone, kNone, 1,
     "Winsock:<provider name>,<anywhere flag>[,<file name>[,<build parameters>]]",
     "Winsock:\"Bad Provider\",0,badlsp.dll", "Winsock layered service provider", kApi, 2, kNow},
});

}  // namespace

// Returns a view over the whole table in row order without copying it; NoOp is the first row and
// Winsock the last. The field bounds work together with the indexes. For RegyChange (4 to 6
// fields), a rule with 4 fields passes the minimum and, per the header, is padded to 6 before
// build checks, so its registry and build parameters at index 4 and its file parameters at index 5
// exist even when the author left them out.
std::span<const TValidTviCommand> ruleKindRegistry() { return kKinds; }

// A linear search over the table that compares names exactly and with case. Only "File" finds the
// File row; "file" and "FILE" return null, as does any unknown name. A found row is returned as a
// pointer into the static table.
const TValidTviCommand* findRuleKind(std::string_view name) {
  // Searching from the back makes the last row of a name win, so a row added later under an
  // existing name shadows the earlier one without removing it.
  const auto found = std::find_if(kKinds.rbegin(), kKinds.rend(),
                                  [name](const TValidTviCommand& row) { return row.name == name; });
  // rend means nothing matched. &*found turns the reverse iterator's element straight into a
  // pointer to that row, which avoids the one-off shift that converting through base() would need.
  return found == kKinds.rend() ? nullptr : &*found;
}

// Narrows findRuleKind to kinds that have an evaluator. Traced: "TempDir" has atLeast 1 and
// returns its row, while "ProgramDir" has atLeast 0 (kNoEvaluator) and returns null, just as an
// unknown name does. This result alone cannot tell the two apart; findRuleKind can.
const TValidTviCommand* findEvaluatedKind(std::string_view name) {
  const TValidTviCommand* row = findRuleKind(name);
  // atLeast is only tested against zero here; comparing a rule's actual field count with it is
  // left to the caller.
  return row && row->atLeast > 0 ? row : nullptr;
}

}  // namespace kv::rules
