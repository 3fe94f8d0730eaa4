/*
 * Builds a view of an offline Windows installation from host folders. The constructor maps drive
 * letters, records whether the volume may be written, mounts the machine hives into a Registry,
 * reads the profile list, picks the current user and mounts user hives. That order matters because
 * each step reads what the step before it mounted. openHive opens each hive file once per
 * canonical host path and collects warnings and notes along the way. Environment variables are
 * assembled from machine and user keys and expanded in rounds. Installations on drives D to Z can
 * be mounted under "PE_<letter>" prefixes.
 */
#include "platform/windows_target.h"

#include <algorithm>
#include <cstdlib>
#include <array>

#include "platform/error.h"
#include "platform/text_codec.h"
#include "platform/volume_state.h"

namespace kv::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kConfigFolder = "C:\\Windows\\System32\\config\\";
constexpr std::string_view kWindowsNt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::string_view kWindowsCv = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr std::string_view kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr std::string_view kSessionEnvironment = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr std::string_view kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::string_view kUserShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// Bounds the expansion rounds in environment(), so variables that refer to each other in a cycle
// stop expanding after this many rounds.
constexpr int kMaxExpandRounds = 8;

struct MachineHive {
  std::string_view file;
  std::string_view mountAt;
  HiveRole role;
  bool required;
};
// Only SOFTWARE and SYSTEM are required: openHive throws when either is missing. Each other hive
// is skipped, with a warning only when there is a reason to give.
constexpr std::array<MachineHive, 5> kMachineHives = {{
    {"SOFTWARE", "HKLM\\SOFTWARE", HiveRole::Software, true},
    {"SYSTEM", "HKLM\\SYSTEM", HiveRole::Other, true},
    {"SAM", "HKLM\\SAM", HiveRole::Other, false},
    {"SECURITY", "HKLM\\SECURITY", HiveRole::Other, false},
    {"DEFAULT", "HKU\\.DEFAULT", HiveRole::Other, false},
}};

// Where a profile keeps its classes hive: Vista and later, then XP.
constexpr std::array<std::string_view, 2> kUserClassesFiles = {
    "AppData\\Local\\Microsoft\\Windows\\UsrClass.dat",
    "Local Settings\\Application Data\\Microsoft\\Windows\\UsrClass.dat",
};

// Well-known accounts whose hives Windows loads from elsewhere.
bool isUserAccount(std::string_view sid) { return sid.rfind("S-1-5-21-", 0) == 0; }

std::string lastName(std::string_view winPath) {
  const auto cut = winPath.find_last_of('\\');
  return std::string(cut == std::string_view::npos ? winPath : winPath.substr(cut + 1));
}

// Names match without regard to case, so setting "PATH" overwrites an existing "Path" entry and
// keeps the spelling stored first.
void setVar(std::map<std::string, std::string>& env, const std::string& name, std::string value) {
  for (auto& [k, v] : env)
    if (equalsNoCase(k, name)) {
      v = std::move(value);
      return;
    }
  env.emplace(name, std::move(value));
}

const std::string* findVar(const std::map<std::string, std::string>& env, std::string_view name) {
  for (const auto& [k, v] : env)
    if (equalsNoCase(k, name)) return &v;
  return nullptr;
}

// Replaces each %name% that env holds. With only B known as "x", "%A%%B%" gives "%A%x": the
// unknown A keeps its first "%" and the search restarts at the next one. Text after an unmatched
// "%" is copied unchanged.
std::string expandWith(std::string_view text, const std::map<std::string, std::string>& env) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto open = text.find('%', i);
    if (open == std::string_view::npos) break;
    const auto close = text.find('%', open + 1);
    if (close == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    const auto name = text.substr(open + 1, close - open - 1);
    // An empty name, as in "%%", is handled like an unknown one.
    if (const std::string* v = name.empty() ? nullptr : findVar(env, name)) {
      out += *v;
      i = close + 1;
    } else {
      // Unknown: keep the first '%' and look for a variable from the second.
      out += '%';
      i = open + 1;
    }
  }
  out.append(text.substr(i));
  return out;
}

}  // namespace

WindowsTarget::WindowsTarget(const TargetOptions& options)
    : hiveCopies_(options.hiveCopies), registry_(std::make_unique<Registry>()) {
  std::error_code ec;
  if (!fs::is_directory(options.systemDrive, ec))
    throw PlatformError("target " + options.systemDrive.string() + " is not a folder", options.systemDrive.string());
  // C: is mapped to the system drive before the option drives, so hiberfil.sys and the config
  // hives below resolve on it.
  drives_.map('C', options.systemDrive);
  for (const auto& [letter, root] : options.drives) drives_.map(letter, root);
  volumeRefusal_ = volumeWriteRefusal(options.systemDrive, drives_.existingHostPath("C:\\hiberfil.sys"));
  mountMachineHives(options);
  findProfiles();
  chooseCurrentUser(options.user);
  mountUserHives(options.otherUserHives);
}

WindowsTarget::~WindowsTarget() = default;

std::shared_ptr<HiveFile> WindowsTarget::openHive(const std::string& winPath, bool required) {
  // Empty when the file cannot be used; the parse and resolve below only find a reason to report.
  const auto host = drives_.existingHostPath(winPath);
  if (!host) {
    // A hive behind a link is never opened; the link is worth a word.
    const auto parsed = WinPath::parse(winPath);
    const ResolvedPath resolved = parsed ? drives_.resolve(*parsed) : ResolvedPath{};
    const std::string why = !resolved.refusal.empty() ? resolved.refusal
                            : resolved.isLink         ? winPath + " is a link; hives behind links are not opened"
                                                      : std::string();
    if (required)
      throw PlatformError(
          "no hive " + winPath + " in the target" + (why.empty() ? ": not a Windows installation?" : ": " + why),
          winPath);
    if (!why.empty()) warnings_.push_back("hive " + winPath + " is not read: " + why);
    return nullptr;
  }
  // Keying by canonical host path lets two Windows paths that reach the same file share one
  // HiveFile, so that file is read once.
  const std::string key = fs::weakly_canonical(*host).string();
  if (auto found = openHives_.find(key); found != openHives_.end()) return found->second;
  try {
    auto hive = std::make_shared<HiveFile>(*host, hiveCopies_);
    openHives_.emplace(key, hive);
    if (!hive->readWarning().empty()) warnings_.push_back(hive->readWarning());
    if (const auto& logs = hive->logsApplied(); !logs.empty()) {
      std::string names;
      for (const auto& log : logs) names += (names.empty() ? "" : ", ") + log;
      hiveNotes_.push_back("hive " + host->string() + " was brought up to date from its transaction logs (" + names +
                           ")");
    }
    return hive;
  } catch (const RegistryError& e) {
    // A required hive that fails to read passes its RegistryError on; an optional one becomes a
    // warning and is left unmounted.
    if (required) throw;
    warnings_.push_back(e.what());
    return nullptr;
  }
}

std::vector<std::string> WindowsTarget::hiveReadFaults() const {
  std::vector<std::string> out;
  for (const auto& [path, hive] : openHives_)
    if (std::string fault = hive->readFault(); !fault.empty()) out.push_back(std::move(fault));
  return out;
}

void WindowsTarget::mountMachineHives(const TargetOptions&) {
  for (const auto& h : kMachineHives)
    if (auto hive = openHive(std::string(kConfigFolder) + std::string(h.file), h.required))
      registry_->mount(hive, h.mountAt, "", h.role);

  // controlSet_ keeps its prior value when Select\Current is missing. The alias then points
  // CurrentControlSet at that set, so Current = 1 maps it to "HKLM\SYSTEM\ControlSet001"; later
  // lookups such as kSessionEnvironment read through it.
  if (auto current = registry_->numberValue(RegRoot::LocalMachine, "SYSTEM\\Select", "Current"))
    controlSet_ = static_cast<int>(*current);
  char setName[32];
  std::snprintf(setName, sizeof setName, "HKLM\\SYSTEM\\ControlSet%03d", controlSet_);
  registry_->alias("HKLM\\SYSTEM\\CurrentControlSet", setName);
  // LocalSystem's own user key is the default hive, when there is one.
  if (registry_->keyExists(RegRoot::Users, ".DEFAULT")) registry_->alias("HKU\\S-1-5-18", "HKU\\.DEFAULT");

  // The target counts as 64-bit when SOFTWARE has a Wow6432Node key or the session environment
  // names a 64-bit architecture. Either one is enough.
  is64Bit_ = registry_->keyExists(RegRoot::LocalMachine, "SOFTWARE\\Wow6432Node");
  if (auto arch = registry_->stringValue(RegRoot::LocalMachine, kSessionEnvironment, "PROCESSOR_ARCHITECTURE"))
    is64Bit_ = is64Bit_ || equalsNoCase(*arch, "AMD64") || equalsNoCase(*arch, "IA64") || equalsNoCase(*arch, "ARM64");
  registry_->setWow64(is64Bit_);

  if (auto acp = registry_->stringValue(RegRoot::LocalMachine,
                                        "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", "ACP")) {
    // A non-numeric ACP falls back to 1252, while a missing value leaves codePage_ as it was.
    try {
      codePage_ = static_cast<unsigned>(std::stoul(*acp));
    } catch (const std::exception&) {
      codePage_ = 1252;
    }
  }
}

void WindowsTarget::findProfiles() {
  // The sid "-" is not empty, so environment() does not fall back to the current user and,
  // matching no profile, gives machine variables only.
  const auto machineEnv = environment("-");
  for (const auto& sid : registry_->subkeys(RegRoot::LocalMachine, kProfileList)) {
    const auto image = registry_->stringValue(RegRoot::LocalMachine, std::string(kProfileList) + "\\" + sid,
                                              "ProfileImagePath");
    // Profiles without ProfileImagePath are skipped, as is LocalSystem, whose user key is aliased
    // to the default hive.
    if (!image || sid == "S-1-5-18") continue;
    UserProfile p{sid, expandWith(*image, machineEnv), "", false, false};
    p.name = lastName(p.folder);
    profiles_.push_back(std::move(p));
  }
}

void WindowsTarget::chooseCurrentUser(const std::string& wanted) {
  auto hiveFile = [&](const UserProfile& p) { return drives_.existingHostPath(p.folder + "\\NTUSER.DAT"); };
  const UserProfile* chosen = nullptr;
  if (!wanted.empty()) {
    for (const auto& p : profiles_)
      if ((equalsNoCase(p.sid, wanted) || equalsNoCase(p.name, wanted)) && hiveFile(p)) chosen = &p;
    if (!chosen) throw PlatformError("no user profile \"" + wanted + "\" with a hive in the target", wanted);
  } else {
    // The profile whose NTUSER.DAT was written last.
    fs::file_time_type newest{};
    for (const auto& p : profiles_) {
      // Only S-1-5-21 accounts take part in the automatic choice.
      if (!isUserAccount(p.sid)) continue;
      const auto file = hiveFile(p);
      if (!file) continue;
      std::error_code ec;
      // A failed read gives the minimum time. The first profile with a hive is still chosen, and
      // later ones replace it only with a newer time.
      const auto when = fs::last_write_time(*file, ec);
      if (!chosen || when > newest) {
        chosen = &p;
        newest = when;
      }
    }
  }
  // When nothing is chosen, currentSid_ keeps its prior value.
  if (chosen) currentSid_ = chosen->sid;
}

// Mounts NTUSER.DAT under HKU\<key> and the first classes hive found under <key>_Classes, aliased
// as the user's Software\Classes. Returns false only when NTUSER.DAT cannot be opened.
bool WindowsTarget::mountUserHive(const std::string& hkuKey, const std::string& profileFolder, HiveRole classesRole) {
  auto hive = openHive(profileFolder + "\\NTUSER.DAT", false);
  if (!hive) return false;
  registry_->mount(hive, "HKU\\" + hkuKey);
  userHives_[hkuKey] = hive;
  for (std::string_view classes : kUserClassesFiles) {
    if (auto classesHive = openHive(profileFolder + "\\" + std::string(classes), false)) {
      registry_->mount(classesHive, "HKU\\" + hkuKey + "_Classes", "", classesRole);
      registry_->alias("HKU\\" + hkuKey + "\\Software\\Classes", "HKU\\" + hkuKey + "_Classes");
      break;
    }
  }
  return true;
}

void WindowsTarget::mountUserHives(bool everyProfile) {
  for (auto& p : profiles_) {
    if (!everyProfile && p.sid != currentSid_) continue;
    p.hiveMounted = mountUserHive(p.sid, p.folder);
    // classesMounted is read back from the registry rather than from mountUserHive, which reports
    // only on NTUSER.DAT.
    p.classesMounted = registry_->keyExists(RegRoot::Users, p.sid + "_Classes");
  }
  // The registry's current user is set only after the hives are mounted.
  if (!currentSid_.empty()) registry_->setCurrentUser(currentSid_);
}

std::string OtherInstallation::pathHere(std::string_view ownPath) const {
  // Rewrites paths on the installation's own system drive to the drive it sits on here. With
  // ownSystemDrive "C:" and drive 'E', "C:\Users\a" becomes "E:\Users\a"; paths on any other drive
  // come back unchanged.
  if (ownPath.size() >= 2 && equalsNoCase(ownPath.substr(0, 2), ownSystemDrive))
    return std::string(1, drive) + ":" + std::string(ownPath.substr(2));
  return std::string(ownPath);
}

void WindowsTarget::mountOtherInstallations() {
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    if (!drives_.root(letter)) continue;
    // WINDOWS is tried before WINNT, and at most one installation per drive is mounted.
    for (const char* folder : {"WINDOWS", "WINNT"}) {
      const std::string windows = std::string(1, letter) + ":\\" + folder;
      if (drives_.existingHostPath(windows + "\\System32\\config\\SOFTWARE")) {
        mountInstallation(letter, windows);
        break;
      }
    }
  }
}

void WindowsTarget::mountInstallation(char letter, const std::string& windowsFolder) {
  const std::string config = windowsFolder + "\\System32\\config\\";
  auto software = openHive(config + "SOFTWARE", false);
  if (!software) return;
  OtherInstallation inst;
  inst.drive = letter;
  inst.registryPrefix = std::string("PE_") + letter + "\\";
  const std::string hklm = "HKLM\\" + inst.registryPrefix;
  // A 32-bit installation's SOFTWARE has no 32-bit branch: the 32-bit view
  // of a 64-bit target must read its keys as they are, not redirected.
  const auto softwareRoot = software->subkeyNames({});
  // Whether this SOFTWARE hive has a 32-bit branch decides the roles used for it and for its
  // users' classes hives.
  const bool software64 = softwareRoot && std::any_of(softwareRoot->begin(), softwareRoot->end(), [](const std::string& name) {
                            return equalsNoCase(name, "Wow6432Node");
                          });
  registry_->mount(software, hklm + "SOFTWARE", "", software64 ? HiveRole::Software : HiveRole::Other);
  const std::string softwareKey = inst.registryPrefix + "SOFTWARE";
  if (auto system = openHive(config + "SYSTEM", false)) {
    registry_->mount(system, hklm + "SYSTEM");
    const auto current = registry_->numberValue(RegRoot::LocalMachine, inst.registryPrefix + "SYSTEM\\Select", "Current");
    char setName[32];
    // With no Select\Current value, CurrentControlSet points at ControlSet001.
    std::snprintf(setName, sizeof setName, "SYSTEM\\ControlSet%03d", current ? static_cast<int>(*current) : 1);
    registry_->alias(hklm + "SYSTEM\\CurrentControlSet", hklm + setName);
  }
  // Without SystemRoot, the installation is assumed to live on its own C: under the same folder
  // name, so "E:\WINNT" gives "C:\WINNT".
  const std::string ownRoot =
      registry_->stringValue(RegRoot::LocalMachine, softwareKey + "\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot")
          .value_or("C:\\" + lastName(windowsFolder));
  // The first two characters, such as "C:", are the drive that its own paths name.
  inst.ownSystemDrive = ownRoot.substr(0, 2);
  inst.systemRoot = inst.pathHere(ownRoot);
  inst.is64Bit = software64;

  // Its profile paths name its own drive and its own variables.
  const std::map<std::string, std::string> ownEnv{{"SystemDrive", inst.ownSystemDrive}, {"SystemRoot", ownRoot}};
  const std::string profileList = softwareKey + "\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
  for (const auto& sid : registry_->subkeys(RegRoot::LocalMachine, profileList)) {
    const auto image = registry_->stringValue(RegRoot::LocalMachine, profileList + "\\" + sid, "ProfileImagePath");
    if (!image || !isUserAccount(sid)) continue;
    // The key takes the form "PE_E_S-1-5-21-…", so it cannot collide with the target's own sids
    // under HKU.
    const std::string key = std::string("PE_") + letter + "_" + sid;
    if (mountUserHive(key, inst.pathHere(expandWith(*image, ownEnv)), software64 ? HiveRole::UserClasses : HiveRole::Other))
      inst.userKeys.push_back(key);
  }
  installations_.push_back(std::move(inst));
}

const OtherInstallation* WindowsTarget::installationOfUserKey(std::string_view hkuKey) const {
  for (const auto& inst : installations_)
    for (const auto& key : inst.userKeys)
      if (equalsNoCase(key, hkuKey) || equalsNoCase(key + "_Classes", hkuKey)) return &inst;
  return nullptr;
}

std::string WindowsTarget::describeUserKey(std::string_view hkuKey) const {
  for (const auto& p : profiles_)
    if (equalsNoCase(p.sid, hkuKey)) return p.name;
  if (const OtherInstallation* inst = installationOfUserKey(hkuKey)) {
    const std::string key(hkuKey);
    // Every installation key starts with "PE_", a letter and "_", five characters in all, so what
    // follows is taken as the sid.
    const std::string sid = key.substr(std::string("PE_D_").size());
    const std::string profileList =
        inst->registryPrefix + "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + sid;
    const auto image = registry_->stringValue(RegRoot::LocalMachine, profileList, "ProfileImagePath");
    // Gives, for example, "user1 on E:", or the sid when the profile has no image path.
    return (image ? lastName(*image) : sid) + " on " + inst->drive + ":";
  }
  return std::string(hkuKey);
}

const UserProfile* WindowsTarget::currentUser() const {
  for (const auto& p : profiles_)
    if (p.sid == currentSid_) return &p;
  return nullptr;
}

std::string WindowsTarget::systemRoot() const {
  auto root = registry_->stringValue(RegRoot::LocalMachine, kWindowsNt, "SystemRoot");
  // An empty or missing SystemRoot falls back to "C:\Windows".
  return root && !root->empty() ? *root : "C:\\Windows";
}

bool WindowsTarget::isPreinstallation() const {
  return registry_->keyExists(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\MiniNT");
}

std::string WindowsTarget::productName() const {
  return registry_->stringValue(RegRoot::LocalMachine, kWindowsNt, "ProductName").value_or("");
}

std::string WindowsTarget::versionNumber() const {
  return registry_->stringValue(RegRoot::LocalMachine, kWindowsNt, "CurrentVersion").value_or("");
}

std::map<std::string, std::string> WindowsTarget::environment(std::string_view sid) const {
  std::map<std::string, std::string> env;
  const std::string root = systemRoot();
  setVar(env, "SystemRoot", root);
  setVar(env, "windir", root);
  // SystemDrive is the first two characters of the system root, such as "C:".
  setVar(env, "SystemDrive", root.substr(0, 2));
  auto fromMachine = [&](std::string_view key, std::string_view value, const std::string& var) {
    if (auto v = registry_->stringValue(RegRoot::LocalMachine, key, value); v && !v->empty()) setVar(env, var, *v);
  };
  fromMachine(kWindowsCv, "ProgramFilesDir", "ProgramFiles");
  fromMachine(kWindowsCv, "CommonFilesDir", "CommonProgramFiles");
  if (is64Bit_) {
    fromMachine(kWindowsCv, "ProgramFilesDir (x86)", "ProgramFiles(x86)");
    fromMachine(kWindowsCv, "CommonFilesDir (x86)", "CommonProgramFiles(x86)");
    fromMachine(kWindowsCv, "ProgramW6432Dir", "ProgramW6432");
  }
  fromMachine(kProfileList, "ProgramData", "ProgramData");
  fromMachine(kProfileList, "Public", "PUBLIC");
  // XP stores a bare folder name joined to ProfilesDirectory; later versions have no such value,
  // and ALLUSERSPROFILE takes ProgramData's value instead.
  if (auto all = registry_->stringValue(RegRoot::LocalMachine, kProfileList, "AllUsersProfile")) {
    // XP keeps a bare folder name below ProfilesDirectory.
    const auto dir = registry_->stringValue(RegRoot::LocalMachine, kProfileList, "ProfilesDirectory");
    setVar(env, "ALLUSERSPROFILE", dir ? *dir + "\\" + *all : *all);
  } else if (const std::string* data = findVar(env, "ProgramData")) {
    setVar(env, "ALLUSERSPROFILE", *data);
  }
  // The session environment's string values come after the derived ones, so they replace any of
  // the same name; values of other types are ignored.
  for (const auto& v : registry_->values(RegRoot::LocalMachine, kSessionEnvironment))
    if (v.type == REG_SZ_T || v.type == REG_EXPAND_SZ_T) setVar(env, v.name, regDataAsString(v.data));

  // An empty sid means the current user; a sid matching no profile adds no user variables.
  const std::string userSid = sid.empty() ? currentSid_ : std::string(sid);
  const UserProfile* user = nullptr;
  for (const auto& p : profiles_)
    if (p.sid == userSid) user = &p;
  if (user) {
    setVar(env, "USERPROFILE", user->folder);
    setVar(env, "USERNAME", user->name);
    setVar(env, "HOMEDRIVE", user->folder.substr(0, 2));
    // A folder of just "C:" gives HOMEPATH "\".
    setVar(env, "HOMEPATH", user->folder.size() > 2 ? user->folder.substr(2) : "\\");
    // atoi reads the major number, so "6.1" gives 6 and the Vista folder layout. A missing version
    // gives 0 and the older layout.
    const bool vista = std::atoi(versionNumber().c_str()) >= 6;
    setVar(env, "APPDATA", user->folder + (vista ? "\\AppData\\Roaming" : "\\Application Data"));
    if (vista) setVar(env, "LOCALAPPDATA", user->folder + "\\AppData\\Local");
    const std::string hku = user->sid + "\\";
    // User Shell Folders is read after Shell Folders, so where both hold a value, the one from
    // User Shell Folders wins.
    for (std::string_view shellKey : {kShellFolders, kUserShellFolders}) {
      if (auto v = registry_->stringValue(RegRoot::Users, hku + std::string(shellKey), "AppData")) setVar(env, "APPDATA", *v);
      if (auto v = registry_->stringValue(RegRoot::Users, hku + std::string(shellKey), "Local AppData"))
        if (vista) setVar(env, "LOCALAPPDATA", *v);
    }
    // The machine Path is captured before the user's values, so a user Path is appended to the
    // machine's only once.
    const std::string machinePath = findVar(env, "Path") ? *findVar(env, "Path") : "";
    for (const auto& v : registry_->values(RegRoot::Users, hku + "Environment")) {
      if (v.type != REG_SZ_T && v.type != REG_EXPAND_SZ_T) continue;
      std::string value = regDataAsString(v.data);
      // A user's Path is added to the machine's, every other name replaces.
      if (equalsNoCase(v.name, "Path") && !machinePath.empty()) value = machinePath + ";" + value;
      setVar(env, v.name, value);
    }
  }
  // Each round expands every value against the map as it stands, so chains of references resolve
  // over several rounds. The loop stops after the first round that changes nothing, or after
  // kMaxExpandRounds.
  for (int round = 0; round < kMaxExpandRounds; ++round) {
    bool changed = false;
    for (auto& [name, value] : env) {
      std::string next = expandWith(value, env);
      if (next != value) {
        value = std::move(next);
        changed = true;
      }
    }
    if (!changed) break;
  }
  return env;
}

std::string WindowsTarget::expand(std::string_view text, std::string_view sid) const {
  // The environment is built afresh on every call, so each expansion reads the registry as it is
  // at that moment.
  return expandWith(text, environment(sid));
}

}  // namespace kv::platform
