/*
 * Tests migrateFormerProductKey on a private registry kept in a temp folder. Values under the
 * former product key, in both the local-machine and current-user roots, are moved to the current
 * key, including subkeys. Values the current key already holds stay as they are, and the former
 * key is removed. The registry is then reopened to check what was saved.
 */
#include "core/former_key_migration.h"

#include <gtest/gtest.h>

#include "platform/private_registry.h"
#include "support/temp_dir.h"

namespace kv::core {
namespace {

using platform::RegRoot;

TEST(FormerKeyMigration, MovesBothHalvesAndKeepsNewerValues) {
  test::TempDir dir;
  {
    // Scoped so that this handle is closed before the registry is opened again below.
    auto registry = platform::openPrivateRegistry(dir.path());
    for (RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
      registry->setValue(root, kFormerProductKey, {"Language", platform::REG_SZ_T, platform::regStringData("Deutsch")});
      registry->setValue(root, std::string(kFormerProductKey) + "\\Download directories",
                         {"C:\\Downloads", platform::REG_DWORD_T, platform::regDwordData(1)});
    }
    // Written by this version already: newer than the former key's.
    registry->setValue(RegRoot::CurrentUser, platform::kProductKey,
                       {"Language", platform::REG_SZ_T, platform::regStringData("English")});
    EXPECT_TRUE(migrateFormerProductKey(*registry));
  }
  auto registry = platform::openPrivateRegistry(dir.path());  // what reached the file
  for (RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
    EXPECT_FALSE(registry->keyExists(root, kFormerProductKey));
    EXPECT_TRUE(registry->value(root, std::string(platform::kProductKey) + "\\Download directories", "C:\\Downloads"));
  }
  EXPECT_EQ(registry->stringValue(RegRoot::LocalMachine, platform::kProductKey, "Language"), "Deutsch");
  EXPECT_EQ(registry->stringValue(RegRoot::CurrentUser, platform::kProductKey, "Language"), "English");
  // A second call with no former key left still returns true.
  EXPECT_TRUE(migrateFormerProductKey(*registry));  // nothing left to move
}

}  // namespace
}  // namespace kv::core
