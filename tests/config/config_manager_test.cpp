// TVELConfigManager over the private product-key hive: which root wins, value
// types, observers, product-key defaults and form positions.
#include "config/config_manager.h"

#include <gtest/gtest.h>

#include "config/form_positions.h"
#include "config/product_key_values.h"
#include "platform/private_registry.h"
#include "support/temp_dir.h"

namespace kv::config {
namespace {
using platform::RegRoot;

// Members are built in declaration order: dir_ first, then a private registry opened in that
// folder, then config_ built from *registry_, so the three must stay in this order.
class ConfigManagerTest : public ::testing::Test {
 protected:
  ConfigManagerTest() : registry_(platform::openPrivateRegistry(dir_.path())), config_(*registry_) {
    config_.SetProductTag(kProductTag);
  }
  // Writes a REG_SZ value straight into the registry under the product key, bypassing the manager,
  // so a test can store a type the manager itself would not write for that name.
  void putString(RegRoot root, const char* name, const char* text) {
    registry_->setValue(root, platform::kProductKey, {name, platform::REG_SZ_T, platform::regStringData(text)});
  }

  test::TempDir dir_;
  std::unique_ptr<platform::Registry> registry_;
  TVELConfigManager config_;
};

// While MachineFirst is on, the machine root is read first; turning it off prefers the user root,
// and a value present only under the other root is still found.
TEST_F(ConfigManagerTest, TheMachineValueWinsWhileMachineFirst) {
  config_.WriteString("", "Skins", ConfigScope::Machine, "machine.tvk");
  config_.WriteString("", "Skins", ConfigScope::User, "user.tvk");
  EXPECT_EQ(config_.ReadStringDefault("", "Skins", ""), "machine.tvk");
  config_.SetMachineFirst(false);
  EXPECT_EQ(config_.ReadStringDefault("", "Skins", ""), "user.tvk");
  config_.WriteString("", "Only", ConfigScope::Machine, "there");
  EXPECT_EQ(config_.ReadStringDefault("", "Only", "missing"), "there");
}

// Reads fail and leave the out parameter untouched when the stored type differs: a REG_SZ holding
// "200" is neither an integer nor a bool, and an integer is not a string.
TEST_F(ConfigManagerTest, AValueOfTheWrongTypeIsIgnored) {
  putString(RegRoot::CurrentUser, "ShortcutbarWidth", "200");
  std::int32_t width = 7;
  EXPECT_FALSE(config_.ReadInteger("", "ShortcutbarWidth", width));
  EXPECT_EQ(width, 7);
  bool flag = false;
  EXPECT_FALSE(config_.ReadBool("", "ShortcutbarWidth", flag));
  config_.WriteInteger("", "Version", ConfigScope::User, 3);
  std::string text;
  EXPECT_FALSE(config_.ReadString("", "Version", text));
  // A string under the preferred root does not hide an integer under the other.
  putString(RegRoot::LocalMachine, "WaitStartDelay", "9");
  config_.WriteInteger("", "WaitStartDelay", ConfigScope::User, 4);
  // The string "9" under LocalMachine is skipped for its type, so the user's integer 4 is returned
  // instead of the default 3.
  EXPECT_EQ(config_.ReadIntegerDefault("", "WaitStartDelay", 3), 4);
}

TEST_F(ConfigManagerTest, ProductKeyValuesWithTheirDefaults) {
  // With nothing stored, each setting reads as its default: width 129, wait delay 3, recovery age
  // 30.
  EXPECT_EQ(readProductKeySettings(config_).shortcutbarWidth, 129);
  EXPECT_EQ(readProductKeySettings(config_).waitStartDelay, 3);
  EXPECT_EQ(readProductKeySettings(config_).recoveryAged, 30);
  config_.WriteInteger("", "ShortcutbarWidth", ConfigScope::User, 5);
  // A stored width of 5 is refused and the default 129 returned, while 10 is accepted, so the
  // accepted minimum lies above 5 and at most 10.
  EXPECT_EQ(readProductKeySettings(config_).shortcutbarWidth, 129);
  config_.WriteInteger("", "ShortcutbarWidth", ConfigScope::User, 10);
  EXPECT_EQ(readProductKeySettings(config_).shortcutbarWidth, 10);
  config_.WriteBool("", "CheckDownloadSubs", ConfigScope::User, true);
  EXPECT_TRUE(readProductKeySettings(config_).checkDownloadSubs);
}

TEST_F(ConfigManagerTest, WritesReachTheFileAndSubKeysAreCreated) {
  // An empty value name writes the key's default value.
  config_.WriteString("", "", ConfigScope::User, "/opt/kv/tarvexkv");
  config_.WriteBool("Immunization", "ShowBrowserWarning", ConfigScope::User, false);
  // A second registry opened on the same folder sees only what the first wrote to disk, so this
  // shows the writes were persisted.
  auto reopened = platform::openPrivateRegistry(dir_.path());
  TVELConfigManager again(*reopened);
  again.SetProductTag(kProductTag);
  EXPECT_EQ(again.ReadStringDefault("", "", ""), "/opt/kv/tarvexkv");
  bool shown = true;
  // A trailing backslash on the sub-key names the same key as "Immunization".
  EXPECT_TRUE(again.ReadBool("Immunization\\", "ShowBrowserWarning", shown));
  EXPECT_FALSE(shown);
  EXPECT_TRUE(again.ReadBoolIn(ConfigScope::User, "Immunization", "ShowBrowserWarning", shown));
  // ReadBoolIn looks only under the scope it is given; the value was written under User alone.
  EXPECT_FALSE(again.ReadBoolIn(ConfigScope::Machine, "Immunization", "ShowBrowserWarning", shown));
}

TEST_F(ConfigManagerTest, ObserversHearChangesOnly) {
  int calls = 0;
  int data = 0;
  // The callback adds 1 when it gets back the pointer it was registered with and 100 otherwise, so
  // the count also checks the data argument.
  config_.AddObserver([&](void* d) { calls += d == &data ? 1 : 100; }, &data);
  config_.SetProductTag(kProductTag);
  config_.SetMachineFirst(true);
  // Setting the tag and MachineFirst to the values they already hold raises no notification.
  EXPECT_EQ(calls, 0);
  config_.SetMachineFirst(false);
  config_.SetProductTag("Other");
  EXPECT_EQ(calls, 2);
  // After the tag changes, reads go to another product's key, where nothing was written.
  EXPECT_EQ(config_.ReadStringDefault("", "Path", "none"), "none") << "another product's key is not there";
}

TEST_F(ConfigManagerTest, FormPositions) {
  FormPosition saved{"FormMain", 10, 20, 800, 600, WindowState::Normal};
  ASSERT_TRUE(SaveFormPosition(config_, saved, ConfigScope::User));
  saved.left = 99;
  saved.state = WindowState::Maximized;
  // The second save is maximised, so the stored bounds from the normal save are kept and left
  // stays 10 despite the 99.
  ASSERT_TRUE(SaveFormPosition(config_, saved, ConfigScope::User));

  // Only the name is set; every other field comes from the saved record.
  FormPosition restored{"FormMain"};
  EXPECT_TRUE(RestoreFormPosition(config_, restored));
  EXPECT_EQ(restored.left, 10) << "a maximised form keeps its last normal bounds";
  EXPECT_EQ(restored.width, 800);
  EXPECT_EQ(restored.state, WindowState::Maximized);

  SaveFormPosition(config_, {"FormSmall", 1, 2, 3, 4, WindowState::Minimized}, ConfigScope::User);
  std::vector<FormPosition> forms = {{"FormSmall"}, {"FormNeverSaved", 5, 5, 5, 5}};
  // False because FormNeverSaved has no record; that form keeps the values it was given, while
  // FormSmall is still restored.
  EXPECT_FALSE(RestoreAllForms(config_, forms));
  // A form saved minimised comes back in the normal state with its saved bounds, height 4 here.
  EXPECT_EQ(forms[0].state, WindowState::Normal) << "never restored minimised";
  EXPECT_EQ(forms[0].height, 4);
  EXPECT_EQ(forms[1].left, 5);
}

}  // namespace
}  // namespace kv::config
