// The system tools' backups: one archive for a file, a folder, a registry
// key (with its subkeys) or one registry value, in the same format as the
// fix's backups.
#pragma once

#include <filesystem>
#include <string>

#include "platform/reg_types.h"
#include "platform/windows_target.h"

namespace kv::fix {

enum class TBackupItemKind { File, Directory, RegistryKey, RegistryValue };

class TBackupItem {
 public:
  TBackupItem(const platform::WindowsTarget& target, TBackupItemKind kind, std::filesystem::path folder,
              std::string product, std::string description, std::string password)
      : target_(target),
        kind_(kind),
        folder_(std::move(folder)),
        product_(std::move(product)),
        description_(std::move(description)),
        password_(std::move(password)) {}

  // File and Directory: the Windows path of the file or folder.
  std::string Path;
  // RegistryKey and RegistryValue.
  platform::RegRoot RootKey = platform::RegRoot::LocalMachine;
  std::string KeyPath;
  std::string ValueName;  // RegistryValue only
  bool View64 = false;    // otherwise the view a 32-bit program sees

  // Writes the archive; returns its path, or an empty path when nothing
  // was there to back up or the archive could not be written (Failure()
  // says why).
  std::filesystem::path Backup();
  const std::string& Failure() const { return failure_; }

 private:
  const platform::WindowsTarget& target_;
  TBackupItemKind kind_;
  std::filesystem::path folder_;
  std::string product_;
  std::string description_;
  std::string password_;
  std::string failure_;
};

}  // namespace kv::fix
