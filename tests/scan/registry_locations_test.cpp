// Where registry rules look, over a Windows 7-style 64-bit installation with
// two users built from tests/data/images/win7x64.
#include "scan/registry_locations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows_target.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"

namespace kv::scan {
namespace {

namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegView;
using Locations = std::vector<RegistryLocation>;

// Hive names of the two users that hold the Run key in this image.
constexpr const char* kAlice = "S-1-5-21-1111111111-2222222222-3333333333-1001";
constexpr const char* kBob = "S-1-5-21-1111111111-2222222222-3333333333-1002";
constexpr const char* kRun = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Build an expected location for a root and path in the 32-bit or the 64-bit view.
RegistryLocation in32(RegRoot root, std::string path) { return {root, std::move(path), RegView::View32}; }
RegistryLocation in64(RegRoot root, std::string path) { return {root, std::move(path), RegView::View64}; }

// One row: the root name and key path as a rule writes them, and the exact locations expected, in
// order.
struct LocationCase {
  std::string root;
  std::string keyPath;
  Locations expected;
};

// All tests share one installation, copied once per suite into a temporary directory and opened as
// a WindowsTarget.
class RegistryLocations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<test::TempDir>();
    test::copyBuiltInstallation(test::imageDescription("win7x64"), dir_->path() / "C");
    target_ = std::make_unique<platform::WindowsTarget>(
        platform::TargetOptions{dir_->path() / "C", {}, "", dir_->path() / "copies"});
  }
  // The target is released before the directory that holds its files.
  static void TearDownTestSuite() {
    target_.reset();
    dir_.reset();
  }

  const platform::Registry& registry() const { return target_->registry(); }
  // The scope lists every subkey of HKEY_USERS as a user hive, has no installations, and takes the
  // target's bitness.
  RegistryScope targetScope() const {
    return {registry().subkeys(RegRoot::Users, ""), {}, target_->is64Bit()};
  }
  // Compares registryRuleLocations for each case with its expected list, tagging any failure with
  // the root and path.
  void expectRuleCases(const std::vector<LocationCase>& cases, const RegistryScope& scope) const {
    for (const auto& c : cases)
      EXPECT_EQ(registryRuleLocations(c.root, c.keyPath, scope, registry()), c.expected) << c.root << c.keyPath;
  }

  static std::unique_ptr<test::TempDir> dir_;
  static std::unique_ptr<platform::WindowsTarget> target_;
};

std::unique_ptr<test::TempDir> RegistryLocations::dir_;
std::unique_ptr<platform::WindowsTarget> RegistryLocations::target_;

// An HKCU rule becomes one 32-bit HKEY_USERS location per hive, in scope order, with the path
// "\<hive>" followed by the key path.
TEST_F(RegistryLocations, CurrentUserRuleRunsInEveryUserHive) {
  const RegistryScope scope = targetScope();
  ASSERT_TRUE(target_->is64Bit());
  for (const auto& name : {"HKCU", "HKEY_CURRENT_USER"}) {
    const Locations found = registryRuleLocations(name, kRun, scope, registry());
    ASSERT_EQ(found.size(), scope.userHives.size()) << name;
    std::vector<std::string> holding;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i], in32(RegRoot::Users, "\\" + scope.userHives[i] + kRun));
      EXPECT_EQ(found[i].rootKeyName(), "HKEY_USERS");
      EXPECT_EQ(found[i].accessBits(), "32");
      // Records which hives actually hold the key in that location's view.
      if (registry().keyExists(found[i].root, found[i].keyPath, found[i].view)) holding.push_back(scope.userHives[i]);
    }
    // .DEFAULT and the two classes hives are searched too, but only the two
    // users hold the key.
    std::sort(holding.begin(), holding.end());
    EXPECT_EQ(holding, (std::vector<std::string>{kAlice, kBob})) << name;
  }
  // A key path without its leading backslash is joined the same way.
  const RegistryScope one{{kAlice}, {}, true};
  // "Software" without a leading backslash becomes "\<hive>\Software", and an empty path gives
  // just "\<hive>".
  EXPECT_EQ(registryRuleLocations("HKCU", "Software", one, registry()),
            (Locations{in32(RegRoot::Users, std::string("\\") + kAlice + "\\Software")}));
  EXPECT_EQ(registryRuleLocations("HKCU", "", one, registry()),
            (Locations{in32(RegRoot::Users, std::string("\\") + kAlice)}));
}

// HKLM and HKCR paths that fall under the redirected part of the registry get a 64-bit location
// after the 32-bit one. For "\ABCDEF\SOFTWARE\X" the S is the ninth character, so both views are
// searched; in "\ABCDEFG\SOFTWARE\X" it is the tenth, so only one is.
TEST_F(RegistryLocations, OtherRootsGetTheViewsTheirKeysHave) {
  const auto hklm = RegRoot::LocalMachine;
  const auto hkcr = RegRoot::ClassesRoot;
  const std::string run = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::string shared = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\shared.exe";
  const std::string clsid = "\\CLSID\\{11111111-2222-3333-4444-555555555555}";
  expectRuleCases(
      {
          {"HKLM", run, {in32(hklm, run), in64(hklm, run)}},
          {"HKEY_LOCAL_MACHINE", "\\SOFTWARE", {in32(hklm, "\\SOFTWARE"), in64(hklm, "\\SOFTWARE")}},
          // Keys Wow6432Node does not redirect are one key, searched once.
          {"HKLM", "\\SYSTEM", {in32(hklm, "\\SYSTEM")}},
          {"HKLM", "\\SYSTEM\\CurrentControlSet\\Services", {in32(hklm, "\\SYSTEM\\CurrentControlSet\\Services")}},
          {"HKLM", shared, {in32(hklm, shared)}},
          {"HKCR", clsid, {in32(hkcr, clsid), in64(hkcr, clsid)}},
          {"HKEY_CLASSES_ROOT", "\\.txt", {in32(hkcr, "\\.txt")}},
          // A key missing from both views is searched in both; neither finds it.
          {"HKLM", "\\SOFTWARE\\Nowhere", {in32(hklm, "\\SOFTWARE\\Nowhere"), in64(hklm, "\\SOFTWARE\\Nowhere")}},
          // "SOFTWARE\" must start within the first nine characters.
          {"HKLM", "\\ABCDEF\\SOFTWARE\\X", {in32(hklm, "\\ABCDEF\\SOFTWARE\\X"), in64(hklm, "\\ABCDEF\\SOFTWARE\\X")}},
          {"HKLM", "\\ABCDEFG\\SOFTWARE\\X", {in32(hklm, "\\ABCDEFG\\SOFTWARE\\X")}},
          {"HKLM", "\\Policies\\SOFTWARE\\X", {in32(hklm, "\\Policies\\SOFTWARE\\X")}},
          // Only HKLM and HKCR have a 64-bit view worth a second search.
          {"HKUS", "\\.DEFAULT\\Software", {in32(RegRoot::Users, "\\.DEFAULT\\Software")}},
          {"HKEY_USERS", "\\.DEFAULT", {in32(RegRoot::Users, "\\.DEFAULT")}},
          {"HKCC", "\\Software", {in32(RegRoot::CurrentConfig, "\\Software")}},
          // Names are compared exactly; "HKU" is not a rule's name.
          {"hklm", run, {}},
          {"HKU", "\\.DEFAULT", {}},
          {"HKEY_LOCAL_MACHINE ", run, {}},
          {"", run, {}},
          {"HKEY_PERFORMANCE_DATA", "\\Counters", {}},
          {"HKDD", "\\Config Manager", {}},
      },
      targetScope());
  // The two HKLM locations report their root's full name, with AccessBits "32" and then "64".
  const auto found = registryRuleLocations("HKLM", run, targetScope(), registry());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].rootKeyName(), "HKEY_LOCAL_MACHINE");
  EXPECT_EQ(found[0].accessBits(), "32");
  EXPECT_EQ(found[1].accessBits(), "64");
}

// With system64Bit false, even HKLM\SOFTWARE and HKCR\CLSID get only the 32-bit view.
TEST_F(RegistryLocations, ThirtyTwoBitSystemSearchesOneView) {
  RegistryScope scope = targetScope();
  scope.system64Bit = false;
  expectRuleCases(
      {
          {"HKLM", "\\SOFTWARE", {in32(RegRoot::LocalMachine, "\\SOFTWARE")}},
          {"HKCR", "\\CLSID", {in32(RegRoot::ClassesRoot, "\\CLSID")}},
      },
      scope);
}

// Each installation's prefix is put in front of the key path, and its flag decides whether a
// 64-bit location is added too; "PE_D\" has false and gets only the 32-bit one.
// "\PE_LONGNAME\SOFTWARE" puts the S at the fourteenth character, so only one view is searched.
// Without a leading backslash, "PE_LONGNAME\SOFTWARE" still gets both views.
TEST_F(RegistryLocations, InstallationsPutTheirPrefixIntoTheKeyPath) {
  const auto hklm = RegRoot::LocalMachine;
  RegistryScope scope = targetScope();
  scope.installations = {{"", true}, {"PE_D\\", false}, {"PE_E\\", true}, {"PE_LONGNAME\\", true}};
  expectRuleCases(
      {
          {"HKLM",
           "\\SOFTWARE\\Vendor",
           {in32(hklm, "\\SOFTWARE\\Vendor"), in64(hklm, "\\SOFTWARE\\Vendor"), in32(hklm, "\\PE_D\\SOFTWARE\\Vendor"),
            in32(hklm, "\\PE_E\\SOFTWARE\\Vendor"), in64(hklm, "\\PE_E\\SOFTWARE\\Vendor"),
            // The prefix pushes "SOFTWARE\" past the ninth character.
            in32(hklm, "\\PE_LONGNAME\\SOFTWARE\\Vendor")}},
          {"HKLM",
           "SOFTWARE",
           {in32(hklm, "SOFTWARE"), in64(hklm, "SOFTWARE"), in32(hklm, "PE_D\\SOFTWARE"), in32(hklm, "PE_E\\SOFTWARE"),
            in64(hklm, "PE_E\\SOFTWARE"), in32(hklm, "PE_LONGNAME\\SOFTWARE"), in64(hklm, "PE_LONGNAME\\SOFTWARE")}},
          {"HKCU", kRun, registryRuleLocations("HKCU", kRun, targetScope(), registry())},
      },
      scope);
}

// MRU list locations add HKLM's 64-bit view for "\Policies\SOFTWARE\X" even though rule locations
// do not. HKCR gets only the 32-bit view, and "\SYSTEM\CurrentControlSet" stays single. HKCU
// matches the rule locations, and a trailing space or HKPD gives no locations.
TEST_F(RegistryLocations, MruListsSearchEveryViewOfTheMachine) {
  const auto hklm = RegRoot::LocalMachine;
  const std::string run = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::string clsid = "\\CLSID\\{11111111-2222-3333-4444-555555555555}";
  RegistryScope scope = targetScope();
  const std::vector<LocationCase> cases = {
      {"HKLM", run, {in32(hklm, run), in64(hklm, run)}},
      {"HKLM", "\\SYSTEM\\CurrentControlSet", {in32(hklm, "\\SYSTEM\\CurrentControlSet")}},
      {"HKLM",
       "\\Policies\\SOFTWARE\\X",
       {in32(hklm, "\\Policies\\SOFTWARE\\X"), in64(hklm, "\\Policies\\SOFTWARE\\X")}},
      {"HKCR", clsid, {in32(RegRoot::ClassesRoot, clsid)}},
      {"HKCU", kRun, registryRuleLocations("HKCU", kRun, scope, registry())},
      {"HKLM ", run, {}},
      {"HKPD", "\\x", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mruListLocations(c.root, c.keyPath, scope, registry()), c.expected) << c.root << c.keyPath;

  // Installations apply to MRU lists too; "PE_D\" with false adds only a 32-bit location.
  scope.installations = {{"", true}, {"PE_D\\", false}};
  EXPECT_EQ(mruListLocations("HKLM", "\\SOFTWARE\\X", scope, registry()),
            (Locations{in32(hklm, "\\SOFTWARE\\X"), in64(hklm, "\\SOFTWARE\\X"), in32(hklm, "\\PE_D\\SOFTWARE\\X")}));
  EXPECT_EQ(mruListLocations("HKUS", "\\.DEFAULT", scope, registry()),
            (Locations{in32(RegRoot::Users, "\\.DEFAULT")}));
}

}  // namespace
}  // namespace kv::scan
