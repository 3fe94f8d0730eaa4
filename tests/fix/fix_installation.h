// The "fixes" test installation (Windows 7, 64-bit, user Ann), copied
// into a temporary folder, and result items made the way the scan makes
// them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fix/removal_target.h"
#include "platform/windows_target.h"
#include "scan/scan_result.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"

namespace kv::fix::test {

inline constexpr const char* kAnn = "S-1-5-21-7000000001-7000000002-7000000003-1001";

class FixInstallation {
 public:
  FixInstallation() {
    kv::test::copyBuiltInstallation(kv::test::imageDescription("fixes"), drive());
    reopen();
  }

  std::filesystem::path drive() const { return dir_.path() / "C"; }
  std::filesystem::path folder() const { return dir_.path(); }
  std::filesystem::path hiveCopies() const { return dir_.path() / "copies"; }
  std::filesystem::path configFolder() const { return drive() / "Windows" / "System32" / "config"; }
  platform::WindowsTarget& target() { return *target_; }
  RemovalTarget removal() { return {*target_, nullptr}; }
  // A new target over the same files, as the next run sees them.
  void reopen() {
    target_.reset();
    target_ = openAgain();
  }
  // The same, beside the target in use.
  std::unique_ptr<platform::WindowsTarget> openAgain() const {
    return std::make_unique<platform::WindowsTarget>(platform::TargetOptions{drive(), {}, "", hiveCopies()});
  }

 private:
  kv::test::TempDir dir_;
  std::unique_ptr<platform::WindowsTarget> target_;
};

// A checked threat item of the product "Evil".
inline scan::TMyScanResult threatItem(scan::TTarvexFixType type) {
  scan::TMyScanResult item;
  item.FMainType = scan::mtTarvex;
  item.FFixType = type;
  item.checkable = true;
  item.FChecked = true;
  item.FProduct = "Evil";
  return item;
}

// A registry result of a rule: its fields in the info lines, as the
// registry evaluators record them.
inline scan::TMyScanResult ruleResult(scan::TTarvexFixType type, std::vector<std::string> infos) {
  scan::TMyScanResult item = threatItem(type);
  item.FInfos = std::move(infos);
  return item;
}

// A registry result of a result line: only its view in the info lines.
inline scan::TMyScanResult lineResult(scan::TTarvexFixType type, platform::RegRoot root, std::string key,
                                      std::string value, bool view64 = true) {
  scan::TMyScanResult item = threatItem(type);
  item.FRootKey = root;
  item.FKey = std::move(key);
  item.FValue = std::move(value);
  item.FFullKey = platform::rootLongName(root) + item.FKey + item.FValue;
  item.SetInfoValue("AccessBits", view64 ? "64" : "32");
  return item;
}

}  // namespace kv::fix::test
