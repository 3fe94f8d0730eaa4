// The "services" test installation, copied into a temporary folder
// and opened as a target the fix may write.
#pragma once

#include <filesystem>
#include <memory>

#include "fix/removal_target.h"
#include "platform/windows_target.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"

namespace kv::fix::test {

class ServicesInstallation {
 public:
  ServicesInstallation() {
    kv::test::copyBuiltInstallation(kv::test::imageDescription("services"), drive());
    reopen();
  }

  std::filesystem::path drive() const { return dir_.path() / "C"; }
  std::filesystem::path folder() const { return dir_.path(); }
  std::filesystem::path systemHive() const { return drive() / "Windows" / "System32" / "config" / "SYSTEM"; }
  platform::WindowsTarget& target() { return *target_; }
  RemovalTarget removal(const rules::TTVXToolsLibrary* tools = nullptr) { return {*target_, tools}; }
  // A new target over the same files, as the next run sees them.
  void reopen() {
    target_.reset();
    target_ = std::make_unique<platform::WindowsTarget>(
        platform::TargetOptions{drive(), {}, "", dir_.path() / "copies"});
  }

 private:
  kv::test::TempDir dir_;
  std::unique_ptr<platform::WindowsTarget> target_;
};

}  // namespace kv::fix::test
