// The product key lives in a private hive of the data folder.
#include <gtest/gtest.h>

#include "platform/private_registry.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

TEST(PrivateRegistry, BothHalvesPersistSeparately) {
  test::TempDir dir;
  const std::string key = std::string(kProductKey) + "\\Main";
  {
    auto reg = openPrivateRegistry(dir.path());
    reg->setValue(RegRoot::CurrentUser, key, {"Language", REG_SZ_T, regStringData("English")});
    reg->setValue(RegRoot::LocalMachine, key, {"Language", REG_SZ_T, regStringData("Deutsch")});
    // Only the machine's SOFTWARE is the program's own.
    EXPECT_THROW(reg->setValue(RegRoot::LocalMachine, "SYSTEM\\Other", {"x", REG_DWORD_T, regDwordData(1)}),
                 RegistryError);
    reg->flush();
  }
  auto reg = openPrivateRegistry(dir.path());
  EXPECT_EQ(reg->stringValue(RegRoot::CurrentUser, key, "Language"), "English");
  EXPECT_EQ(reg->stringValue(RegRoot::LocalMachine, key, "Language"), "Deutsch");
  EXPECT_TRUE(reg->keyExists(RegRoot::LocalMachine, "SOFTWARE\\Brenwick Limited"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Hive copies"));
}

}  // namespace
}  // namespace kv::platform
