// The Windows installation being worked on: its drives, its registry (every
// hive it has, mounted the way Windows links them at run time) and the facts
// the rest of the program asks of a live system (version, 64-bit, code page,
// profiles, environment).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_map.h"
#include "platform/registry.h"

namespace kv::platform {

struct TargetOptions {
  std::filesystem::path systemDrive;                           // --target
  std::vector<std::pair<char, std::filesystem::path>> drives;  // --drive=D:PATH
  std::string user;                                            // --user: profile folder name or SID
  std::filesystem::path hiveCopies;                            // where hives are copied before writing
  // Mount the hives of every profile; otherwise only the current user's.
  bool otherUserHives = true;
};

// A further Windows installation whose hives this run mounted beside the
// target's own: its machine hives are HKLM\<prefix>SOFTWARE and
// HKLM\<prefix>SYSTEM, its users HKU\PE_<drive>_<SID>.
struct OtherInstallation {
  char drive = 0;              // the drive letter it lies on in this run
  std::string registryPrefix;  // "PE_D\" before "SOFTWARE"
  std::string ownSystemDrive;  // the drive it names itself by, "C:"
  std::string systemRoot;      // as this run sees it, "D:\WINDOWS"
  bool is64Bit = false;
  std::vector<std::string> userKeys;  // its keys below HKU

  // Its own paths name its own system drive; this gives them on `drive`.
  std::string pathHere(std::string_view ownPath) const;
};

struct UserProfile {
  std::string sid;
  std::string folder;  // Windows path, "C:\Users\Bob"
  std::string name;    // the folder's last name
  bool hiveMounted = false;
  bool classesMounted = false;
};

class WindowsTarget {
 public:
  // Throws RegistryError / std::runtime_error when `systemDrive` holds no
  // Windows installation (no SOFTWARE and SYSTEM hives).
  explicit WindowsTarget(const TargetOptions& options);
  ~WindowsTarget();

  Registry& registry() { return *registry_; }
  const Registry& registry() const { return *registry_; }
  const DriveMap& drives() const { return drives_; }
  // Where each hive is copied before its first change in this run.
  const std::filesystem::path& hiveCopies() const { return hiveCopies_; }
  void mapDrive(char letter, const std::filesystem::path& hostRoot) { drives_.map(letter, hostRoot); }

  const std::vector<UserProfile>& profiles() const { return profiles_; }
  // Mounts the machine and user hives of every further installation found on
  // the other drives (as "\WINDOWS" or "\WINNT").
  void mountOtherInstallations();
  const std::vector<OtherInstallation>& installations() const { return installations_; }
  // The installation an HKU key ("PE_D_S-1-5-21-...") belongs to; nullptr for
  // the target's own keys.
  const OtherInstallation* installationOfUserKey(std::string_view hkuKey) const;
  // What a key below HKU holds, for lists that show it: "Bob on D:".
  std::string describeUserKey(std::string_view hkuKey) const;
  // The profile that plays HKEY_CURRENT_USER (nullptr when there is none).
  const UserProfile* currentUser() const;
  // Problems met while mounting (a damaged user hive, a missing profile
  // folder); the installation is still usable.
  const std::vector<std::string>& warnings() const { return warnings_; }
  // Hives that were brought up to date from their transaction logs, one line
  // each naming the logs.
  const std::vector<std::string>& hiveNotes() const { return hiveNotes_; }
  // Why no fix may change the system drive (Windows is hibernated on it, or
  // it is mounted read-only); empty when it may be written.
  const std::string& volumeRefusal() const { return volumeRefusal_; }
  // The first failed read of each hive that did not read completely so far.
  std::vector<std::string> hiveReadFaults() const;

  bool is64Bit() const { return is64Bit_; }
  unsigned ansiCodePage() const { return codePage_; }
  std::string systemRoot() const;       // "C:\Windows"
  std::string productName() const;      // "Windows 7 Professional"
  std::string versionNumber() const;    // "6.1"
  int controlSet() const { return controlSet_; }
  // A pre-installation environment (its control set has "MiniNT").
  bool isPreinstallation() const;

  // The variables a process of `sid`'s user would see (the current user
  // when empty): machine environment, the user's Environment key, and what
  // Windows derives itself (SystemDrive, SystemRoot, windir, ProgramFiles,
  // USERPROFILE, APPDATA, LOCALAPPDATA, TEMP, ...). Names compare without
  // regard to case.
  std::map<std::string, std::string> environment(std::string_view sid = {}) const;
  // Replaces every %NAME% it knows; unknown ones stay as written.
  std::string expand(std::string_view text, std::string_view sid = {}) const;

 private:
  void mountMachineHives(const TargetOptions& options);
  void findProfiles();
  void chooseCurrentUser(const std::string& wanted);
  void mountUserHives(bool everyProfile);
  // `classesRole`: how the 32-bit view redirects in the user's classes
  // (not at all for a user of a 32-bit installation).
  bool mountUserHive(const std::string& hkuKey, const std::string& profileFolder,
                     HiveRole classesRole = HiveRole::UserClasses);
  void mountInstallation(char letter, const std::string& windowsFolder);
  std::shared_ptr<HiveFile> openHive(const std::string& winPath, bool required);

  DriveMap drives_;
  std::filesystem::path hiveCopies_;
  std::unique_ptr<Registry> registry_;
  std::vector<UserProfile> profiles_;
  std::vector<OtherInstallation> installations_;
  std::vector<std::string> warnings_;
  std::vector<std::string> hiveNotes_;
  std::string volumeRefusal_;
  std::map<std::string, std::shared_ptr<HiveFile>> openHives_;  // by canonical host path
  std::map<std::string, std::shared_ptr<HiveFile>> userHives_;  // NTUSER.DAT by SID
  std::string currentSid_;
  bool is64Bit_ = false;
  unsigned codePage_ = 1252;
  int controlSet_ = 1;
};

}  // namespace kv::platform
