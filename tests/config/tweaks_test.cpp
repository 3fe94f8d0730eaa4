// Administrator tweaks: the executable's own key over the common key, and
// the value types each reader accepts.
#include "config/tweaks.h"

#include <gtest/gtest.h>

#include "platform/hive_create.h"
#include "platform/reg_types.h"
#include "support/temp_dir.h"

namespace kv::config {
namespace {
using namespace kv::platform;

// An inner scope writes the values and flushes the hive, and its Registry is gone before a second
// Registry mounts the same file. Values under the common key apply to every name given to TTweaks,
// and a subkey with that name overrides them. "tarvexkv" therefore gets 7, and "KVUpdate", which
// has no subkey, gets 40.
TEST(Tweaks, TheExecutablesKeyWinsOverTheCommonKey) {
  test::TempDir dir;
  const auto hive = dir.path() / kTweaksHiveFile;
  createEmptyHive(hive, "Tweaks");
  {
    Registry admin;
    ASSERT_TRUE(mountTweaks(admin, hive));
    const std::string common = kTweaksKey;
    const std::string own = common + "\\tarvexkv";
    admin.setValue(RegRoot::LocalMachine, common, {"ScanItemDelay", REG_DWORD_T, regDwordData(40)});
    admin.setValue(RegRoot::LocalMachine, own, {"ScanItemDelay", REG_DWORD_T, regDwordData(7)});
    admin.setValue(RegRoot::LocalMachine, common, {"SkipAdminWarnings", REG_DWORD_T, regDwordData(1)});
    admin.setValue(RegRoot::LocalMachine, common, {"FloppyVolumeInformation", REG_DWORD_T, regDwordData(0x1203)});
    admin.setValue(RegRoot::LocalMachine, common, {"HostsBlockIP", REG_SZ_T, regStringData("0.0.0.0")});
    admin.setValue(RegRoot::LocalMachine, own, {"DisableTempFolderCleaning", REG_SZ_T, regStringData("1")});
    admin.flush();
  }
  Registry registry;
  ASSERT_TRUE(mountTweaks(registry, hive));
  const TTweaks tweaks(registry, "tarvexkv");
  const TTweaks other(registry, "KVUpdate");

  std::int64_t delay = 0;
  EXPECT_TRUE(tweaks.TweakInteger("ScanItemDelay", delay));
  EXPECT_EQ(delay, 7);
  EXPECT_TRUE(other.TweakInteger("ScanItemDelay", delay));
  EXPECT_EQ(delay, 40);
  EXPECT_TRUE(tweaks.TweakBool("SkipAdminWarnings", false));
  // TweakBool takes only DWORD values. The string "1" is ignored, and the default false comes
  // back.
  EXPECT_FALSE(tweaks.TweakBool("DisableTempFolderCleaning", false)) << "a string is no boolean tweak";
  EXPECT_TRUE(tweaks.TweakBool("DisableUserHivesLoading", true)) << "absent: the default";
  std::uint8_t floppy = 0;
  // TweakByte keeps the low byte of the DWORD: 0x1203 becomes 0x03, which is 3.
  EXPECT_TRUE(tweaks.TweakByte("FloppyVolumeInformation", floppy));
  EXPECT_EQ(floppy, 3);
  std::string address;
  EXPECT_TRUE(tweaks.TweakString("HostsBlockIP", address));
  EXPECT_EQ(address, "0.0.0.0");
  // TweakString refuses a DWORD value and returns false.
  EXPECT_FALSE(tweaks.TweakString("ScanItemDelay", address));
}

TEST(Tweaks, WithoutTheFileEveryTweakHasItsDefault) {
  test::TempDir dir;
  Registry registry;
  // Mounting a hive file that does not exist fails. The readers then report each tweak as absent
  // and return the defaults.
  EXPECT_FALSE(mountTweaks(registry, dir.path() / kTweaksHiveFile));
  const TTweaks tweaks(registry, "tarvexkv");
  std::int64_t value = 0;
  EXPECT_FALSE(tweaks.TweakInteger("TempFolderCleanDelay", value));
  EXPECT_TRUE(tweaks.TweakBool("CreateHostsBackups", true));
}

}  // namespace
}  // namespace kv::config
