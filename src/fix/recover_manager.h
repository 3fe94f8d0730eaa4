// Backups made by the fix: one password-protected archive per result item,
// written into the recovery folder before the item is changed, holding a
// copy of the file, the folder tree or a registry export and the index
// "tvRecovery.ini" that says what it is and where it belongs.
#pragma once

#include <filesystem>
#include <string>

#include "platform/windows_target.h"
#include "scan/scan_result.h"

namespace kv::fix {

enum class TBackupKind { Registry, File, Directory };

// The built-in value of the archive password setting. It only keeps casual
// eyes out of the archives; it protects nothing.
inline constexpr const char* kDefaultBackupPassword = "plumtide";

struct BackupOutcome {
  // The archive written; empty when none was.
  std::filesystem::path archive;
  // Nothing to back up: the file, folder, key or value does not exist (no
  // archive is written then).
  bool sourceMissing = false;
  // Why no archive was written although there was something to keep.
  std::string failure;
  bool ok() const { return failure.empty(); }
};

class TRecoverManager {
 public:
  explicit TRecoverManager(const platform::WindowsTarget& target) : target_(target) {}

  void SetDataFolder(const std::filesystem::path& folder) { dataFolder_ = folder; }
  void SetProgramFolder(const std::filesystem::path& folder) { programFolder_ = folder; }
  // Created (private to this account) when missing.
  void SetRecoveryFolder(const std::filesystem::path& folder) { recoveryFolder_ = folder; }
  void SetPassword(std::string password) { password_ = std::move(password); }
  const std::filesystem::path& RecoveryFolder() const { return recoveryFolder_; }

  // Writes one archive for the item before it is fixed. Never throws: the
  // outcome says what happened.
  BackupOutcome BackupResult(TBackupKind kind, const scan::TMyScanResult& item) const;

 private:
  const platform::WindowsTarget& target_;
  std::filesystem::path dataFolder_;
  std::filesystem::path programFolder_;
  std::filesystem::path recoveryFolder_;
  std::string password_ = kDefaultBackupPassword;
};

}  // namespace kv::fix
