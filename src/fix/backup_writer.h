// Writing one backup archive: a free name after the product in a private
// folder, the content and the index, and no archive left behind when
// anything fails. Shared by the fix's backups and the system tools'.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "fix/recover_manager.h"
#include "platform/file_ops.h"

namespace kv::fix {

struct BackupContent {
  std::filesystem::path folder;  // created, private to this account, when missing
  std::string product;           // names the archive
  std::string password;
  // A file (stored under its bare name, with its streams) or a folder
  // (stored with its tree under full paths without the drive).
  std::string windowsPath;
  bool folderTree = false;
  // A registry export, stored as "tvRecovery.reg".
  std::vector<std::uint8_t> registryExport;
};

// `index` is given the archive's path and returns the index to store.
BackupOutcome WriteBackupArchive(const platform::FileOps& files, const BackupContent& content,
                                 const std::function<config::IniFile(const std::filesystem::path&)>& index);

// Whether the file or folder at `windowsPath` is there to be backed up (a
// link or junction is not).
bool BackupSourceExists(const platform::FileOps& files, const std::string& windowsPath, bool folder);

}  // namespace kv::fix
