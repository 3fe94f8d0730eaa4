/*
 * Builds the placeholder tables from registry data through passes. Each Pass reads one
 * installation through one registry view: special folders (own installation only), then the path
 * records, then gaps filled from related placeholders, and last the Windows and system folders.
 * Because fill keeps the first value, that order decides which source wins. buildPlaceholderTables
 * runs two passes for the target's own installation into both tables, then two for each further
 * installation into the multi table only. It then reads every user key under HKEY_USERS and
 * finally adds each desktop's parent as a profile.
 */
#include "rules/placeholder_builder.h"

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_codec.h"
#include "rules/placeholder_sources.h"

namespace kv::rules {
namespace {

using platform::RegRoot;
using platform::RegView;

constexpr std::string_view kQuickLaunch = "\\Microsoft\\Internet Explorer\\Quick Launch";
constexpr std::string_view kControlPanelClass = "Software\\Classes\\CLSID\\{21EC2020-3AEA-1069-A2DD-08002B30309D}";
constexpr std::string_view kControlPanelFallback = "C:\\Windows\\Systemsteuerung";
constexpr std::string_view kControlPanelName = "Systemsteuerung";
constexpr std::string_view kUserEnvironment = "\\Environment";
constexpr std::string_view kClassesKeySuffix = "_Classes";
constexpr int kCommonAppDataFolder = 35;
constexpr int kAppDataFolder = 26;

// Placeholders a missing value is taken from: {missing, source}.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kFillFromOthers = {{
    {"<$COMMONALTSTARTUP>", "<$COMMONSTARTUP>"},
    {"<$COMMONSTARTMENU>", "<$STARTMENU>"},
    {"<$COMMONPROGRAMS>", "<$PROGRAMS>"},
    {"<$COMMONFAVORITES>", "<$FAVORITES>"},
    {"<$ALTSTARTUP>", "<$STARTUP>"},
}};

struct RegistryPlace {
  std::string_view key;  // below the software key
  std::string_view value;
};
// Tried in order by firstOf. The first readable value gives the Windows folder, and likewise for
// the system folder list below.
constexpr std::array<RegistryPlace, 3> kWindowsFolderSources = {{
    {"Microsoft\\Windows NT\\CurrentVersion", "SystemRoot"},
    {"Microsoft\\Windows NT\\CurrentVersion", "PathName"},
    {"Microsoft\\Windows\\CurrentVersion", "SystemRoot"},
}};
constexpr std::array<RegistryPlace, 3> kSystemFolderSources = {{
    {"Microsoft\\Windows\\CurrentVersion\\Setup", "WinDir"},
    {"Microsoft\\Windows\\CurrentVersion\\Setup", "SysDir"},
    {"Microsoft\\Windows\\CurrentVersion\\Installer", "InstallerLocation"},
}};

// One pass's values, by token; a placeholder without a value has no entry.
using PassValues = std::map<std::string, std::string, std::less<>>;

// The std::less<> comparator lets a string_view be looked up without building a string.
const std::string* find(const PassValues& values, std::string_view token) {
  const auto found = values.find(token);
  return found != values.end() ? &found->second : nullptr;
}

// Keeps only a non-empty normalised value, and only when the token has none yet, so within a pass
// the earliest source wins. Records marked overrides bypass this.
void fill(PassValues& values, std::string_view token, std::string_view value) {
  std::string stored = normalisePlaceholderValue(value);
  if (!stored.empty() && !find(values, token)) values.emplace(std::string(token), std::move(stored));
}

// Cuts at the last backslash: C:\Users\a\Desktop gives C:\Users\a. A path with no backslash, or
// only one at its start, has no parent.
std::optional<std::string> parentFolder(std::string_view path) {
  const std::size_t cut = path.find_last_of('\\');
  if (cut == std::string_view::npos || cut == 0) return std::nullopt;
  return std::string(path.substr(0, cut));
}

// The installation a pass reads: the target's own, or a further one whose
// paths name its own system drive.
class Installation {
 public:
  Installation(const platform::WindowsTarget& target, const platform::OtherInstallation* other)
      : target_(target), other_(other) {}

  const platform::WindowsTarget& target() const { return target_; }
  bool own() const { return other_ == nullptr; }
  // Put before every key read for another installation; empty for the target's own, whose keys are
  // read as written.
  std::string prefix() const { return other_ ? other_->registryPrefix : std::string(); }
  bool is64Bit() const { return other_ ? other_->is64Bit : target_.is64Bit(); }

  // A path read from this installation as this run names it: another
  // installation's on the drive it lies on here, the target's own with its
  // variables expanded.
  std::string here(std::string_view path) const {
    if (other_) return other_->pathHere(path);
    // A path whose variables cannot be expanded is kept as read.
    try {
      return target_.expand(path);
    } catch (const platform::RegistryError&) {
      return std::string(path);
    }
  }
  std::optional<std::string> read(RegRoot root, std::string_view key, std::string_view name, RegView view) const {
    return readSourceText(target_.registry(), root, key, name, view);
  }
  // Always asks the 64-bit view of the machine root; a registry error counts as absence.
  bool machineKeyExists(const std::string& key) const {
    try {
      return target_.registry().keyExists(RegRoot::LocalMachine, key, RegView::View64);
    } catch (const platform::RegistryError&) {
      return false;
    }
  }

 private:
  const platform::WindowsTarget& target_;
  const platform::OtherInstallation* other_;
};

class Pass {
 public:
  Pass(const Installation& installation, bool view32)
      : inst_(installation),
        view32_(view32),
        // A 32-bit installation has one view; reading it as the 32-bit view
        // of a 64-bit registry would look for Wow6432Node.
        view_(view32 && installation.is64Bit() ? RegView::View32 : RegView::View64) {}

  // Only records marked overrides, and SYSDRIVE, replace a value already set. Everything else
  // fills gaps in this order.
  PassValues run() {
    if (inst_.own()) addSpecialFolders();
    chooseSoftwareKey();
    applyRecords();
    for (const auto& [missing, source] : kFillFromOthers)
      if (const std::string* value = find(values_, source)) fill(values_, missing, *value);
    // Runs in this order so PROFILES can use the PROFILE just derived: a desktop of
    // C:\Users\a\Desktop gives C:\Users\a, then C:\Users.
    fillParent("<$PROFILE>", "<$DESKTOP>");
    fillParent("<$PROFILES>", "<$PROFILE>");
    addSystemFolders();
    return std::move(values_);
  }

 private:
  // The target's special folders, and what the system itself reports.
  void addSpecialFolders() {
    const platform::WindowsTarget& target = inst_.target();
    for (const LocationPlaceholder& p : locationPlaceholders()) {
      if (p.folderId == kNoFolderId) continue;
      auto path = specialFolderPath(target, p.folderId);
      // When the folder of kCommonAppDataFolder is not found, the one of kAppDataFolder is tried
      // for the same token.
      if (!path && p.folderId == kCommonAppDataFolder) path = specialFolderPath(target, kAppDataFolder);
      if (path) fill(values_, p.token, *path);
    }
    // For the own installation these come from the system root. Further installations skip this
    // step and get them from WINDIR and SYSDIR at the end.
    fill(values_, "<$WINDIR2>", target.systemRoot());
    fill(values_, "<$SYSDIR2>", target.systemRoot() + "\\System32");
    if (const std::string* appData = find(values_, "<$APPDATA>"))
      fill(values_, "<$QUICKLAUNCH>", *appData + std::string(kQuickLaunch));
    if (const std::string* common = find(values_, "<$COMMONAPPDATA>"))
      fill(values_, "<$COMMONQUICKLAUNCH>", *common + std::string(kQuickLaunch));
  }

  // The 32-bit pass of a 64-bit installation reads under Wow6432Node only when that key exists.
  // With an empty prefix that is Software\Wow6432Node\; otherwise it is plain Software\.
  void chooseSoftwareKey() {
    software_ = inst_.prefix() + "Software\\";
    const std::string wow = software_ + "Wow6432Node\\";
    if (view32_ && inst_.is64Bit() && inst_.machineKeyExists(wow)) software_ = wow;
  }

  void applyRecords() {
    for (const TPathRegistryUpdaterRecord& record : pathRegistryRecords()) {
      // Per-user records are read only in the 32-bit pass, so each is taken once per installation.
      if (record.perUser && !view32_) continue;
      // Absolute records are read below the installation's prefix, not below the chosen software
      // key.
      const std::string key = (record.absolute ? inst_.prefix() : software_) + std::string(record.key);
      auto text = inst_.read(record.rootKey, key, record.valueName, view_);
      if (!text) continue;
      // The text is cut before the first cutMarker. When the marker is absent, find gives npos and
      // the whole text is kept.
      if (!record.cutMarker.empty()) text = text->substr(0, text->find(record.cutMarker));
      // The suffix is joined before the path is translated for this run and normalised. An empty
      // result leaves the placeholder to later sources.
      const std::string value = normalisePlaceholderValue(inst_.here(*text + std::string(record.suffix)));
      if (value.empty()) continue;
      if (record.overrides) values_.insert_or_assign(std::string(record.placeholder), value);
      else fill(values_, record.placeholder, value);
    }
  }

  void fillParent(std::string_view token, std::string_view childToken) {
    if (const std::string* child = find(values_, childToken))
      if (auto parent = parentFolder(*child)) fill(values_, token, *parent);
  }

  // Reads the machine root below the chosen software key in this pass's view, and returns the
  // first readable value as this run names it.
  std::optional<std::string> firstOf(std::span<const RegistryPlace> places) const {
    for (const RegistryPlace& place : places)
      if (auto text = inst_.read(RegRoot::LocalMachine, software_ + std::string(place.key), place.value, view_))
        return inst_.here(*text);
    return std::nullopt;
  }

  void addSystemFolders() {
    const auto windowsRoot = firstOf(kWindowsFolderSources);
    if (windowsRoot) {
      fill(values_, "<$WINDIR>", *windowsRoot);
      // TEMP is the Windows folder plus \Temp, e.g. C:\Windows\Temp.
      fill(values_, "<$TEMP>", *windowsRoot + "\\Temp");
    }
    if (auto systemFolder = firstOf(kSystemFolderSources)) fill(values_, "<$SYSDIR>", *systemFolder);
    // Set once the Windows folder is known, which for a further
    // installation is only now.
    if (const std::string* windows = find(values_, "<$WINDIR>"); windows && windows->size() >= 2 && (*windows)[1] == ':')
      values_.insert_or_assign("<$SYSDRIVE>", windows->substr(0, 2));
    // Fill only missing copies, so the own installation's earlier values from its system root
    // stay.
    if (const std::string* windows = find(values_, "<$WINDIR>")) fill(values_, "<$WINDIR2>", *windows);
    if (const std::string* system = find(values_, "<$SYSDIR>")) fill(values_, "<$SYSDIR2>", *system);
    // CONTROLS is then taken from whatever SYSCPLDIR holds.
    fill(values_, "<$SYSCPLDIR>", controlPanelFolder());
    if (const std::string* controlPanel = find(values_, "<$SYSCPLDIR>")) fill(values_, "<$CONTROLS>", *controlPanel);
  }

  // The Windows folder and the Control Panel's display name (a folder of
  // that name is where old control panel items were put).
  std::string controlPanelFolder() const {
    // Without a Windows folder, the fixed fallback path is used, translated for this run.
    // Otherwise the class key's default value is read in the 32-bit view, then the 64-bit one,
    // with the fixed name when neither reads. For C:\Windows with no readable name, this gives
    // C:\Windows\Systemsteuerung.
    const std::string* windows = find(values_, "<$WINDIR>");
    if (!windows) return inst_.here(kControlPanelFallback);
    const std::string key = inst_.prefix() + std::string(kControlPanelClass);
    auto name = inst_.read(RegRoot::LocalMachine, key, "", RegView::View32);
    if (!name) name = inst_.read(RegRoot::LocalMachine, key, "", RegView::View64);
    return *windows + "\\" + name.value_or(std::string(kControlPanelName));
  }

  const Installation& inst_;
  const bool view32_;
  const RegView view_;
  std::string software_;
  PassValues values_;
};

void addPass(PlaceholderTables& tables, const PassValues& values, bool single) {
  // Walks tokens in the order of locationPlaceholders, not the map's. Each value goes to the multi
  // table, and to the single table only when single is set.
  for (const LocationPlaceholder& p : locationPlaceholders()) {
    const std::string* value = find(values, p.token);
    if (!value) continue;
    if (single) tables.addSingle(p.token, *value);
    tables.addMulti(p.token, *value);
  }
}

// Every mapped drive letter from C to W.
void addFixedDrives(const platform::WindowsTarget& target, PlaceholderTables& tables) {
  for (char letter = 'C'; letter <= 'W'; ++letter)
    if (target.drives().root(letter)) tables.addMulti("<$FIXEDDRIVES>", std::string(1, letter) + ":");
}

// Matches the suffix without regard to case, so abc_CLASSES counts.
bool isClassesKey(std::string_view key) {
  return key.size() >= kClassesKeySuffix.size() &&
         platform::equalsNoCase(key.substr(key.size() - kClassesKeySuffix.size()), kClassesKeySuffix);
}

// The folders of every user key under HKEY_USERS: the target's own users,
// well-known accounts (which hold none) and other installations' users.
void addUserKeys(const platform::WindowsTarget& target, PlaceholderTables& tables) {
  const platform::Registry& registry = target.registry();
  std::vector<std::string> keys;
  try {
    // If the user keys cannot be listed, no user's folders are added.
    keys = registry.subkeys(RegRoot::Users, "");
  } catch (const platform::RegistryError&) {
    return;
  }
  for (const std::string& key : keys) {
    if (isClassesKey(key)) continue;
    const platform::OtherInstallation* other = target.installationOfUserKey(key);
    // A user of another installation has its paths moved to that installation's drive here. The
    // target's own users expand with their own key.
    auto here = [&](std::string_view path) { return other ? other->pathHere(path) : target.expand(path, key); };
    for (const TPathRegistryUpdaterRecord& record : pathRegistryRecords()) {
      // Only per-user records, read directly below the user's key; each readable value goes to the
      // multi table.
      if (!record.perUser) continue;
      const auto text = readSourceText(registry, RegRoot::Users, key + "\\" + std::string(record.key), record.valueName);
      if (!text) continue;
      tables.addMulti(record.placeholder, here(*text));
      // A local settings folder also yields a TEMP entry below it.
      if (record.placeholder == "<$LOCALSETTINGS>") tables.addMulti("<$TEMP>", here(*text) + "\\Temp");
    }
    const auto path = readSourceText(registry, RegRoot::Users, key + std::string(kUserEnvironment), "PATH");
    // Splits PATH at ';' and skips empty pieces; pos may equal the size so the last piece is
    // taken. For a;;b this adds a, then b.
    for (std::size_t pos = 0; path && pos <= path->size();) {
      std::size_t end = path->find(';', pos);
      if (end == std::string::npos) end = path->size();
      if (end > pos) tables.addMulti("<$PATH>", here(std::string_view(*path).substr(pos, end - pos)));
      pos = end + 1;
    }
  }
}

}  // namespace

PlaceholderTables buildPlaceholderTables(const platform::WindowsTarget& target) {
  PlaceholderTables tables;
  // Every location token is registered as a multi name before any value is added.
  for (const LocationPlaceholder& p : locationPlaceholders()) tables.addMultiName(p.token);

  // The 32-bit pass comes last so that its values win in single expansion.
  const Installation own(target, nullptr);
  for (bool view32 : {false, true}) addPass(tables, Pass(own, view32).run(), true);
  addFixedDrives(target, tables);

  // Further installations and user keys only add to the multi table, never to the single one.
  for (const platform::OtherInstallation& other : target.installations()) {
    const Installation further(target, &other);
    for (bool view32 : {false, true}) addPass(tables, Pass(further, view32).run(), false);
  }
  addUserKeys(target, tables);

  // A copy, so adding profiles does not disturb the list being walked. Each desktop's parent
  // becomes one more profile.
  const std::vector<std::string> desktops = *tables.multiValues("<$DESKTOP>");
  for (const std::string& desktop : desktops)
    if (auto parent = parentFolder(desktop)) tables.addMulti("<$PROFILE>", *parent);
  return tables;
}

}  // namespace kv::rules
