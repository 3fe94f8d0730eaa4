// The "immunize" test installation (Windows 7, 64-bit, user Ann, the system
// account's hive, a hosts file) copied into a temporary folder, and what the
// tests read back from its files with other programs.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "immunize/immunize_settings.h"
#include "immunize/immunizer.h"
#include "platform/text_codec.h"
#include "platform/windows_target.h"
#include "support/built_installations.h"
#include "support/real_fixtures.h"
#include "support/reg_canonical.h"
#include "support/temp_dir.h"

namespace kv::immunize::test {

inline constexpr const char* kAnn = "S-1-5-21-1-2-3-1001";

class ImmunizeInstallation {
 public:
  ImmunizeInstallation() {
    kv::test::copyBuiltInstallation(kv::test::imageDescription("immunize"), drive());
    reopen();
  }

  std::filesystem::path drive() const { return dir_.path() / "C"; }
  std::filesystem::path software() const { return drive() / "Windows" / "System32" / "config" / "SOFTWARE"; }
  std::filesystem::path annHive() const { return drive() / "Users" / "Ann" / "NTUSER.DAT"; }
  std::filesystem::path hosts() const { return drive() / "Windows" / "System32" / "drivers" / "etc" / "hosts"; }
  std::filesystem::path logs() const { return dir_.path() / "data" / "Logs"; }
  platform::WindowsTarget& target() { return *target_; }
  ImmunizeSettings settings() const {
    ImmunizeSettings s;
    s.debugLog = logs() / "immudebug.log";
    return s;
  }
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

inline std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "subkey\tname\tHEX" for every value below `key` of the hive, as
// hivexregedit prints it; the subkey is relative to `key`, names in lower
// case.
inline std::vector<std::string> exportedValues(const std::filesystem::path& hive, const std::string& key) {
  const auto exported = kv::test::runCommand("hivexregedit --export '" + hive.string() + "' '\\'");
  if (exported.status != 0) return {"hivexregedit failed"};
  const std::string prefix = platform::foldCase(key) + "\\";
  std::vector<std::string> out;
  for (const auto& line : kv::test::canonicalFromHivexregedit(exported.out)) {
    if (!line.starts_with(prefix)) continue;
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const auto typeTab = line.find('\t', tab + 1);
    const auto dataTab = line.find('\t', typeTab + 1);
    std::string names = line.substr(prefix.size(), typeTab - prefix.size());
    std::transform(names.begin(), names.end(), names.begin(), [](unsigned char c) { return std::tolower(c); });
    out.push_back(names + line.substr(dataTab));
  }
  return out;
}

inline std::string countsText(const ImmunizeCounts& c) {
  return std::to_string(c.unprotectedCount) + "/" + std::to_string(c.protectedCount) + "/" + std::to_string(c.total);
}

}  // namespace kv::immunize::test
