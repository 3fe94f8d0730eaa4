// A private copy of a test installation opened for the system tools, with a
// recovery folder for the backups their changes make, and reopened from disk
// to see what a change left in the hive files.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "fix/recover_manager.h"
#include "platform/windows_target.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"
#include "tools/registry_edit.h"
#include "tools/target_files.h"

namespace kv::tools::test {

namespace fs = std::filesystem;

inline constexpr const char* kAnn = "S-1-5-21-7000000001-7000000002-7000000003-1001";
inline constexpr const char* kBen = "S-1-5-21-7000000001-7000000002-7000000003-1002";

class ToolsInstallation {
 public:
  // `plant` may put files (real hives) into the copy before it is opened.
  explicit ToolsInstallation(const std::string& name,
                             const std::function<void(const fs::path& drive, const fs::path& work)>& plant = {}) {
    kv::test::copyBuiltInstallation(kv::test::imageDescription(name), drive());
    if (plant) {
      fs::create_directories(dir_.path() / "work");
      plant(drive(), dir_.path() / "work");
    }
    reopen();
  }
  fs::path drive() const { return dir_.path() / "C"; }
  platform::WindowsTarget& target() { return *target_; }
  TargetFiles& files() { return *files_; }
  ToolBackups backups() const { return {dir_.path() / "Recovery", fix::kDefaultBackupPassword}; }
  fs::path recoveryFolder() const { return dir_.path() / "Recovery"; }
  // Drops what is in memory and opens the hive files as they are on disk.
  void reopen() {
    files_.reset();
    target_.reset();
    target_ = std::make_unique<platform::WindowsTarget>(
        platform::TargetOptions{drive(), {}, "", dir_.path() / "copies"});
    files_ = std::make_unique<TargetFiles>(*target_);
  }

 private:
  kv::test::TempDir dir_;
  std::unique_ptr<platform::WindowsTarget> target_;
  std::unique_ptr<TargetFiles> files_;
};

}  // namespace kv::tools::test
