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

  const std::vector<UserProfile>& profiles() const { return profiles_; }
  // The profile that plays HKEY_CURRENT_USER (nullptr when there is none).
  const UserProfile* currentUser() const;
  // Problems met while mounting (a damaged user hive, a missing profile
  // folder); the installation is still usable.
  const std::vector<std::string>& warnings() const { return warnings_; }

  bool is64Bit() const { return is64Bit_; }
  unsigned ansiCodePage() const { return codePage_; }
  std::string systemRoot() const;       // "C:\Windows"
  std::string productName() const;      // "Windows 7 Professional"
  std::string versionNumber() const;    // "6.1"
  int controlSet() const { return controlSet_; }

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
  void mountProfiles(const TargetOptions& options);
  void chooseCurrentUser(const std::string& wanted);
  std::shared_ptr<HiveFile> openHive(const std::string& winPath, bool required);

  DriveMap drives_;
  std::filesystem::path hiveCopies_;
  std::unique_ptr<Registry> registry_;
  std::vector<UserProfile> profiles_;
  std::vector<std::string> warnings_;
  std::map<std::string, std::shared_ptr<HiveFile>> openHives_;  // by canonical host path
  std::map<std::string, std::shared_ptr<HiveFile>> userHives_;  // NTUSER.DAT by SID
  std::string currentSid_;
  bool is64Bit_ = false;
  unsigned codePage_ = 1252;
  int controlSet_ = 1;
};

}  // namespace kv::platform
