// The "backups" test installation, copied into a temporary folder,
// with a recovery folder beside it that does not exist yet.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "config/ini_file.h"
#include "fix/zip_archive.h"
#include "platform/text_codec.h"
#include "platform/windows_target.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"

namespace kv::fix::test {

class BackupInstallation {
 public:
  BackupInstallation() {
    kv::test::copyBuiltInstallation(kv::test::imageDescription("backups"), drive());
    target_ = std::make_unique<platform::WindowsTarget>(
        platform::TargetOptions{drive(), {}, "", dir_.path() / "copies"});
  }

  std::filesystem::path drive() const { return dir_.path() / "C"; }
  std::filesystem::path recovery() const { return dir_.path() / "data" / "Recovery"; }
  platform::WindowsTarget& target() { return *target_; }

  // The names of the recovery folder's files.
  std::set<std::string> recoveryFiles() const {
    std::set<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(recovery(), ec), end; !ec && it != end; it.increment(ec))
      names.insert(it->path().filename().string());
    return names;
  }

 private:
  kv::test::TempDir dir_;
  std::unique_ptr<platform::WindowsTarget> target_;
};

inline std::set<std::string> entryNames(const ZipArchiveReader& reader) {
  std::set<std::string> names;
  for (const auto& e : reader.entries()) names.insert(e.name);
  return names;
}

// The index an archive carries, read as the recovery side reads it.
inline config::IniFile archiveIndex(const ZipArchiveReader& reader) {
  const auto bytes = reader.read("tvRecovery.ini");
  return config::IniFile::parse(
      platform::ansiToUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, config::kIniCodePage));
}

}  // namespace kv::fix::test
