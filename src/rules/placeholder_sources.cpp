/*
 * Supplies the fixed tables behind location placeholders and resolves a shell special-folder id to
 * a path on the target Windows installation. locationPlaceholders pairs each token with an id, and
 * pathRegistryRecords lists the registry values that fill or override token values.
 * specialFolderPath looks an id up in kSpecialFolders and reads the path from the target's hives,
 * profile data or system root. Every registry read goes through readSourceText, which turns a
 * missing, empty or unreadable value into nullopt. specialFolderPath also catches registry errors
 * raised while resolving, so callers see either a path or nullopt.
 */
#include "rules/placeholder_sources.h"

#include <algorithm>
#include <array>

namespace kv::rules {
namespace {

using platform::RegRoot;
using platform::RegView;

// Order matters: callers get this sequence as the order in which multi expansion scans for tokens.
// A folderId is resolved through kSpecialFolders, and an id with no row there, such as 3, yields
// nullopt. kNoFolderId entries get their value only from other sources, such as the registry
// records.
constexpr std::array<LocationPlaceholder, 47> kLocationPlaceholders = {{
    {"<$FIXEDDRIVES>", kNoFolderId},     {"<$SYSDRIVE>", kNoFolderId},
    {"<$WINDIR>", 36},                   {"<$WINDIR2>", kNoFolderId},
    {"<$SYSDIR>", 37},                   {"<$SYSDIR2>", kNoFolderId},
    {"<$FONTS>", 20},                    {"<$CONTROLS>", 3},
    {"<$SYSCPLDIR>", kNoFolderId},       {"<$PATH>", kNoFolderId},
    {"<$PROGRAMFILES>", 38},             {"<$COMMONPROGRAMFILES>", 43},
    {"<$PROFILES>", 62},                 {"<$PROFILE>", 40},
    {"<$APPDATA>", 26},                  {"<$QUICKLAUNCH>", kNoFolderId},
    {"<$ADESKTOP>", 0},                  {"<$DESKTOP>", 16},
    {"<$FAVORITES>", 6},                 {"<$LOCALSETTINGS>", kNoFolderId},
    {"<$LOCALAPPDATA>", 28},             {"<$PERSONAL>", 5},
    {"<$MYDOCUMENTS>", 12},              {"<$MYMUSIC>", 13},
    {"<$MYVIDEO>", 14},                  {"<$NETHOOD>", 19},
    {"<$PRINTHOOD>", 27},                {"<$RECENT>", 8},
    {"<$SENDTO>", 9},                    {"<$STARTMENU>", 11},
    {"<$PROGRAMS>", 2},                  {"<$ALTSTARTUP>", 29},
    {"<$STARTUP>", 7},                   {"<$TEMPLATES>", 21},
    {"<$TEMP>", kNoFolderId},            {"<$COMMONAPPDATA>", 35},
    {"<$COMMONQUICKLAUNCH>", kNoFolderId}, {"<$COMMONDESKTOP>", 25},
    {"<$COMMONDOCUMENTS>", 46},          {"<$COMMONMUSIC>", 53},
    {"<$COMMONVIDEO>", 55},              {"<$COMMONFAVORITES>", 31},
    {"<$COMMONSTARTMENU>", 22},          {"<$COMMONPROGRAMS>", 23},
    {"<$COMMONALTSTARTUP>", 30},         {"<$COMMONSTARTUP>", 24},
    {"<$COMMONTEMPLATES>", 45},
}};

// There is no Software prefix because machineFolder marks its records as not absolute, so the key
// is read below the software key. kUserShellFolders is used with absolute set and so spells out
// the full path under the user root.
constexpr std::string_view kMachineShellFolders = "Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::string_view kUserShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Shared by both program-files records, and used by programFolder below with a SOFTWARE prefix.
constexpr std::string_view kCurrentVersion = "Microsoft\\Windows\\CurrentVersion";

// A machine shell-folder record: not per user, not absolute, and it only fills a missing value,
// with no suffix and no cut marker.
constexpr TPathRegistryUpdaterRecord machineFolder(std::string_view placeholder, std::string_view value) {
  return {placeholder, RegRoot::LocalMachine, kMachineShellFolders, value, false, false, false, "", ""};
}
// A per-user record with its key taken as absolute; like the machine records, it only fills values
// that are still missing.
constexpr TPathRegistryUpdaterRecord userFolder(std::string_view placeholder, std::string_view value) {
  return {placeholder, RegRoot::CurrentUser, kUserShellFolders, value, true, true, false, "", ""};
}

// The common program files folder is read below the software key like the
// program files folder: taken as an absolute key it would name
// HKLM\Microsoft\..., which Windows does not have.
constexpr std::array<TPathRegistryUpdaterRecord, 21> kRecords = {{
    machineFolder("<$COMMONDESKTOP>", "Common Desktop"),
    machineFolder("<$COMMONAPPDATA>", "Common AppData"),
    machineFolder("<$COMMONSTARTUP>", "Common Startup"),
    machineFolder("<$COMMONSTARTMENU>", "Common Start Menu"),
    machineFolder("<$COMMONPROGRAMS>", "Common Programs"),
    machineFolder("<$COMMONFAVORITES>", "Common Favorites"),
    machineFolder("<$COMMONTEMPLATES>", "Common Templates"),
    machineFolder("<$COMMONDOCUMENTS>", "Common Documents"),
    {"<$COMMONPROGRAMFILES>", RegRoot::LocalMachine, kCurrentVersion, "CommonFilesDir", false, false, true, "", ""},
    {"<$PROGRAMFILES>", RegRoot::LocalMachine, kCurrentVersion, "ProgramFilesDir", false, false, true, "", ""},
    userFolder("<$DESKTOP>", "Desktop"),
    userFolder("<$APPDATA>", "AppData"),
    userFolder("<$STARTUP>", "Startup"),
    userFolder("<$STARTMENU>", "Start Menu"),
    userFolder("<$PROGRAMS>", "Programs"),
    userFolder("<$FAVORITES>", "Favorites"),
    userFolder("<$TEMPLATES>", "Templates"),
    userFolder("<$PERSONAL>", "Personal"),
    userFolder("<$LOCALAPPDATA>", "Local AppData"),
    userFolder("<$LOCALSETTINGS>", "Local Settings"),
    {"<$PATH>", RegRoot::CurrentUser, "Environment", "PATH", false, true, false, "", ";"},
}};

// What a special folder id stands for on the target.
enum class FolderRoot { User, Common, Windows, ProgramFiles, CommonFiles, Profile, Profiles };

// One resolvable id. root picks the branch taken in folderPath. name is the registry value name
// for User and Common, a subfolder of the system root for Windows (empty meaning the root itself),
// and is not read for the other roots.
struct SpecialFolder {
  int id;
  FolderRoot root;
  std::string_view name;  // the shell-folders value, or the folder below the Windows folder
};

// Ids the shell answers with a virtual folder only (3, Control Panel) are
// not here: they fail, as they do on Windows.
constexpr std::array<SpecialFolder, 36> kSpecialFolders = {{
    {0, FolderRoot::User, "Desktop"},
    {2, FolderRoot::User, "Programs"},
    {5, FolderRoot::User, "Personal"},
    {6, FolderRoot::User, "Favorites"},
    {7, FolderRoot::User, "Startup"},
    {8, FolderRoot::User, "Recent"},
    {9, FolderRoot::User, "SendTo"},
    {11, FolderRoot::User, "Start Menu"},
    {12, FolderRoot::User, "Personal"},
    {13, FolderRoot::User, "My Music"},
    {14, FolderRoot::User, "My Video"},
    {16, FolderRoot::User, "Desktop"},
    {19, FolderRoot::User, "NetHood"},
    {20, FolderRoot::Windows, "Fonts"},
    {21, FolderRoot::User, "Templates"},
    {22, FolderRoot::Common, "Common Start Menu"},
    {23, FolderRoot::Common, "Common Programs"},
    {24, FolderRoot::Common, "Common Startup"},
    {25, FolderRoot::Common, "Common Desktop"},
    {26, FolderRoot::User, "AppData"},
    {27, FolderRoot::User, "PrintHood"},
    {28, FolderRoot::User, "Local AppData"},
    {29, FolderRoot::User, "AltStartup"},
    {30, FolderRoot::Common, "Common AltStartup"},
    {31, FolderRoot::Common, "Common Favorites"},
    {35, FolderRoot::Common, "Common AppData"},
    {36, FolderRoot::Windows, ""},
    {37, FolderRoot::Windows, "System32"},
    {38, FolderRoot::ProgramFiles, ""},
    {40, FolderRoot::Profile, ""},
    {43, FolderRoot::CommonFiles, ""},
    {45, FolderRoot::Common, "Common Templates"},
    {46, FolderRoot::Common, "Common Documents"},
    {53, FolderRoot::Common, "CommonMusic"},
    {55, FolderRoot::Common, "CommonVideo"},
    {62, FolderRoot::Profiles, ""},
}};

// Linear search, returning nullptr for ids without a row, which specialFolderPath turns into
// nullopt. Ids 5 and 12 share a value name, as do 0 and 16, so each pair resolves to the same
// path.
const SpecialFolder* findSpecialFolder(int id) {
  const auto found =
      std::find_if(kSpecialFolders.begin(), kSpecialFolders.end(), [&](const SpecialFolder& f) { return f.id == id; });
  return found != kSpecialFolders.end() ? &*found : nullptr;
}

// Resolves one folder for the target's current user. A target without a current user leaves sid
// empty; per-user folders then fail at once, and the other roots pass the empty sid to expand.
std::optional<std::string> folderPath(const platform::WindowsTarget& target, const SpecialFolder& folder) {
  const platform::Registry& registry = target.registry();
  const platform::UserProfile* user = target.currentUser();
  const std::string sid = user ? user->sid : std::string();
  // "User Shell Folders" holds what the shell expands; "Shell Folders" its
  // last expanded copy.
  auto shellFolder = [&](RegRoot root, const std::string& base) -> std::optional<std::string> {
    // A non-empty value here wins and is expanded with the sid. Only when it is missing, empty or
    // unreadable is the Shell Folders copy returned, and that copy is not expanded again.
    if (auto raw = readSourceText(registry, root, base + "User Shell Folders", folder.name))
      return target.expand(*raw, sid);
    return readSourceText(registry, root, base + "Shell Folders", folder.name);
  };
  // A 32-bit program is given the 32-bit program folders on 64-bit Windows.
  auto programFolder = [&](std::string_view value) -> std::optional<std::string> {
    // Program folder values sit directly under the machine's
    // SOFTWARE\Microsoft\Windows\CurrentVersion key.
    const std::string key = "SOFTWARE\\" + std::string(kCurrentVersion);
    std::optional<std::string> found;
    if (target.is64Bit()) {
      // On 64-bit Windows the name with " (x86)" appended is tried first, e.g. "ProgramFilesDir
      // (x86)". If that is absent, the plain name is read through the 32-bit registry view
      // instead.
      found = readSourceText(registry, RegRoot::LocalMachine, key, std::string(value) + " (x86)");
      if (!found) found = readSourceText(registry, RegRoot::LocalMachine, key, value, RegView::View32);
    } else {
      found = readSourceText(registry, RegRoot::LocalMachine, key, value);
    }
    // Whichever branch found the value, the raw text is expanded by the target with the user's sid
    // before it is returned.
    if (found) return target.expand(*found, sid);
    return std::nullopt;
  };

  switch (folder.root) {
    case FolderRoot::User:
      // Per-user folders are read under the Users root at the key named by the sid, so they need a
      // current user with a sid.
      if (sid.empty()) return std::nullopt;
      return shellFolder(RegRoot::Users, sid + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\");
    case FolderRoot::Common:
      return shellFolder(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\");
    case FolderRoot::Windows:
      // Example: a system root of C:\Windows with name Fonts gives C:\Windows\Fonts; id 36 has an
      // empty name and gives the root itself.
      return folder.name.empty() ? target.systemRoot() : target.systemRoot() + "\\" + std::string(folder.name);
    case FolderRoot::ProgramFiles:
      return programFolder("ProgramFilesDir");
    case FolderRoot::CommonFiles:
      return programFolder("CommonFilesDir");
    case FolderRoot::Profile:
      if (!user) return std::nullopt;
      // The profile folder comes from the user profile record rather than the registry, and it is
      // returned without expansion.
      return user->folder;
    case FolderRoot::Profiles:
      // The parent of all profiles is the ProfilesDirectory value under ProfileList, expanded with
      // the sid like the shell-folder values.
      if (auto dir = readSourceText(registry, RegRoot::LocalMachine,
                                    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", "ProfilesDirectory"))
        return target.expand(*dir, sid);
      return std::nullopt;
  }
  // Not reached for the listed roots; it only keeps every path through the function returning a
  // value.
  return std::nullopt;
}

}  // namespace

// A view over the static table, valid for the program's lifetime.
std::span<const LocationPlaceholder> locationPlaceholders() { return kLocationPlaceholders; }

// A view over the static record table; the records stay in the order in which they are applied.
std::span<const TPathRegistryUpdaterRecord> pathRegistryRecords() { return kRecords; }

// Any RegistryError from the read is caught here, so one bad hive or key only moves the caller on
// to its next source. An empty string counts as missing, so callers never get an empty path from
// this function.
std::optional<std::string> readSourceText(const platform::Registry& registry, RegRoot root, std::string_view key,
                                          std::string_view name, RegView view) {
  try {
    auto text = registry.stringValue(root, key, name, view);
    if (!text || text->empty()) return std::nullopt;
    return text;
  } catch (const platform::RegistryError&) {
    return std::nullopt;
  }
}

// The catch covers any RegistryError raised while folderPath runs, including calls on the target
// that do not go through readSourceText.
std::optional<std::string> specialFolderPath(const platform::WindowsTarget& target, int folderId) {
  const SpecialFolder* folder = findSpecialFolder(folderId);
  if (!folder) return std::nullopt;
  try {
    return folderPath(target, *folder);
  } catch (const platform::RegistryError&) {
    return std::nullopt;
  }
}

}  // namespace kv::rules
