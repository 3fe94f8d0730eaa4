/*
 * Tests computeHiveMask, which turns command-line switches and a tweak flag into two flags:
 * whether other users' hives and other installations' hives are scanned. It also tests
 * registerHiveManagerApp, which records executable paths in a multi-string value under the hive
 * manager key.
 */
#include "core/hive_mask.h"

#include <gtest/gtest.h>

#include "platform/private_registry.h"
#include "support/temp_dir.h"

namespace kv::core {
namespace {

TEST(HiveMask, SwitchesAndTweak) {
  struct Case {
    std::vector<std::string> args;
    bool tweak;
    bool otherUsers;
    bool otherInstallations;
  };
  // Without switches, otherUsers is the opposite of tweak. /allhives and -EXTERNALHIVES set
  // otherInstallations, and /userhives overrides the tweak. Switches take / or - in any case; a
  // longer word or a missing prefix counts as nothing.
  const Case cases[] = {
      {{}, false, true, false},
      {{}, true, false, false},
      {{"/allhives"}, true, true, true},
      {{"-EXTERNALHIVES"}, false, true, true},
      {{"/userhives"}, true, true, false},
      {{"/allhives", "-nouserhives"}, false, false, true},
      {{"/nouserhivesx", "allhives"}, false, true, false},  // not switches at all
  };
  for (const Case& c : cases) {
    const HiveMask mask = computeHiveMask(CommandLine(c.args), c.tweak);
    const std::string label = ::testing::PrintToString(c.args) + (c.tweak ? " with tweak" : "");
    EXPECT_EQ(mask.otherUsers, c.otherUsers) << label;
    EXPECT_EQ(mask.otherInstallations, c.otherInstallations) << label;
  }
}

TEST(HiveMask, ExecutableRegisteredOnceWithTheHiveManager) {
  test::TempDir dir;
  auto registry = platform::openPrivateRegistry(dir.path());
  registerHiveManagerApp(*registry, "/opt/kv/tarvexkv");
  // The repeated path is stored once, and paths keep the order of their first registration.
  registerHiveManagerApp(*registry, "/opt/kv/tarvexkv");
  registerHiveManagerApp(*registry, "/usb/kv/tarvexkv");
  const auto apps = registry->value(platform::RegRoot::LocalMachine, kHiveManagerKey, "Apps");
  ASSERT_TRUE(apps);
  EXPECT_EQ(platform::regDataAsMultiString(apps->data),
            (std::vector<std::string>{"/opt/kv/tarvexkv", "/usb/kv/tarvexkv"}));
}

}  // namespace
}  // namespace kv::core
