// The fixed INI files of the program folder, and one value looked for under
// several registry places.
#include <gtest/gtest.h>

#include <fstream>

#include "config/fixed_ini_files.h"
#include "config/multi_config_reader.h"
#include "platform/private_registry.h"
#include "support/temp_dir.h"

namespace kv::config {
namespace {
using namespace kv::platform;

TEST(FixedIniFiles, ReadTheirSectionsAndKeys) {
  test::TempDir dir;
  // With no files in the folder, the portable settings report absent and the defaults read as
  // empty strings.
  EXPECT_FALSE(readPortableSettings(dir.path()).present);
  EXPECT_EQ(readInstallationDefaults(dir.path()).language, "");

  // Default.ini supplies [Main], Portable.ini [Paths], and Automation.ini both [Scan] and
  // [Results].
  std::ofstream(dir.path() / "Default.ini") << "[Main]\nSkin=Blue.tvk\nLanguage=Deutsch\nBackupDir=D:\\Backups\n";
  std::ofstream(dir.path() / "Portable.ini") << "[Paths]\nDataPath=.\\Data\n";
  std::ofstream(dir.path() / "Automation.ini") << "[Scan]\nSingleProductScan=Bad Toolbar\n[Results]\nXMLLocation=out.xml\n";
  const InstallationDefaults defaults = readInstallationDefaults(dir.path());
  EXPECT_EQ(defaults.skin, "Blue.tvk");
  EXPECT_EQ(defaults.language, "Deutsch");
  EXPECT_EQ(defaults.backupDir, "D:\\Backups");
  const PortableSettings portable = readPortableSettings(dir.path());
  EXPECT_TRUE(portable.present);
  EXPECT_EQ(portable.dataPath, ".\\Data");
  // A key missing from Portable.ini reads as an empty string even though the file is present.
  EXPECT_EQ(portable.logFilesPortable, "");
  const AutomationSettings automation = readAutomationSettings(dir.path());
  EXPECT_EQ(automation.singleProductScan, "Bad Toolbar");
  EXPECT_EQ(automation.xmlLocation, "out.xml");
}

TEST(MultiConfigReader, RootsInOrderAndEveryUserUnderHkeyUsers) {
  test::TempDir dir;
  auto registry = openPrivateRegistry(dir.path());
  // All values are set under CurrentUser, yet the reader is given only LocalMachine and Users;
  // finding them shows the current user's key is reached through the Users root.
  registry->setValue(RegRoot::CurrentUser, kProductKey, {"Colour", REG_SZ_T, regStringData("user")});
  registry->setValue(RegRoot::CurrentUser, kProductKey, {"Level", REG_DWORD_T, regDwordData(2)});
  registry->setValue(RegRoot::LocalMachine, kProductKey, {"Level", REG_SZ_T, regStringData("wrong type")});

  TMultiConfigReader reader(*registry);
  // AddRoot returns the new root's index, counting in the order roots are added.
  EXPECT_EQ(reader.AddRoot(RegRoot::LocalMachine), 0u);
  EXPECT_EQ(reader.AddRoot(RegRoot::Users), 1u);
  EXPECT_EQ(reader.RootCount(), 2u);
  EXPECT_EQ(reader.RootAt(1), RegRoot::Users);
  reader.AddKeyPath(kProductKey);

  std::string colour;
  EXPECT_TRUE(reader.ReadString("Colour", colour));
  EXPECT_EQ(colour, "user");
  std::int32_t level = 0;
  // LocalMachine is searched first, but its Level is a string, so the integer 2 under the user is
  // read instead.
  EXPECT_TRUE(reader.ReadInteger("Level", level));
  EXPECT_EQ(level, 2);
  bool flag = false;
  // A name found under no root makes the read fail.
  EXPECT_FALSE(reader.ReadBool("Missing", flag));
}

}  // namespace
}  // namespace kv::config
