// The uninstall list over the "uninstall" installation: entries of both
// views and of every user, their icons, and deleting an entry, checked in
// the hive files as they are on disk afterwards and in the recovery store.
#include "tools/uninstall_list.h"

#include <gtest/gtest.h>

#include "fix/backup_restore.h"
#include "tools_installation.h"

namespace kv::tools {
namespace {

using platform::RegRoot;
using platform::RegView;
using test::kAnn;
namespace fs = std::filesystem;

// The 64-bit-view key of the Native entry below HKLM. nativeOnDisk looks for it after each reopen.
constexpr const char* kNative = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Native";

class UninstallListTest : public ::testing::Test {
 protected:
  // Every test starts from a fresh copy, with the list already read.
  UninstallListTest() : installation_("uninstall") { refresh(); }

  void refresh() {
    // A new list each time, so that no entry survives from before a delete or a reopen.
    list_ = std::make_unique<TUninstallList>(installation_.files());
    list_->Refresh();
  }
  void reopen() {
    // The old list is dropped before the files it was read over are replaced.
    list_.reset();
    installation_.reopen();
    refresh();
  }
  // -1 when the list has no entry of that key.
  long indexOf(std::string_view key) const {
    for (std::size_t i = 0; i < list_->Count(); ++i)
      if ((*list_)[i].Key == key) return static_cast<long>(i);
    return -1;
  }
  bool nativeOnDisk() {
    return installation_.target().registry().keyExists(RegRoot::LocalMachine, kNative, RegView::View64);
  }

  test::ToolsInstallation installation_;
  std::unique_ptr<TUninstallList> list_;
};

TEST_F(UninstallListTest, EntriesComeFromBothViewsAndEveryUserWithTheKeyTheyWereReadFrom) {
  struct Expected {
    const char* key;
    const char* viewMark;
    std::string user;
    RegRoot root;
    std::string place;
  };
  // Machine entries of the 64-bit and 32-bit views carry a view mark and no user, while a user's
  // entry carries that user's SID, no mark and a key below HKU.
  const Expected expected[] = {
      {"Native", "64-bit", "", RegRoot::LocalMachine, kNative},
      {"Old32", "32-bit", "", RegRoot::LocalMachine,
       "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Old32"},
      {"AnnTool", "", kAnn, RegRoot::Users,
       std::string("\\") + kAnn + "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\AnnTool"},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.key);
    const long index = indexOf(e.key);
    ASSERT_GE(index, 0);
    const TUninstallItem& item = (*list_)[static_cast<std::size_t>(index)];
    EXPECT_EQ(item.ViewMark, e.viewMark);
    EXPECT_EQ(item.User, e.user);
    EXPECT_EQ(item.Place.root, e.root);
    // Place must name a key that exists, since Delete works from it.
    EXPECT_TRUE(installation_.target().registry().keyExists(item.Place.root, item.Place.key, item.Place.view));
  }
  // Four entries in all, so one more than the three checked above.
  EXPECT_EQ(list_->Count(), 4u);

  std::vector<std::string> lines;
  (*list_)[static_cast<std::size_t>(indexOf("AnnTool"))].ReportLines(lines, installation_.files());
  // AnnTool has no version, hence the two spaces, and its line ends with the user's SID in
  // brackets.
  EXPECT_EQ(lines.front(), std::string("Ann's Tool  (AnnTool) [user ") + kAnn + "]");
}

TEST_F(UninstallListTest, OnlyAnIconTextThatNamesAnExistingFileGivesAnIcon) {
  EXPECT_EQ((*list_)[static_cast<std::size_t>(indexOf("Native"))].IconFile(installation_.files()),
            "C:\\Apps\\native.exe");
  // An icon index after a comma: the text names no file.
  EXPECT_EQ((*list_)[static_cast<std::size_t>(indexOf("Old32"))].IconFile(installation_.files()), "");
  EXPECT_EQ((*list_)[static_cast<std::size_t>(indexOf("AnnTool"))].IconFile(installation_.files()), "");
}

TEST_F(UninstallListTest, DeletingBacksTheWholeKeyUpFirstAndTheBackupPutsItBack) {
  // Delete takes exactly one backup, of the whole key, and removes the entry from the list at
  // once. After reopen the key is also gone from the hive on disk.
  const ToolChange deleted =
      list_->Delete(static_cast<std::size_t>(indexOf("Native")), installation_.target(), installation_.backups());
  ASSERT_TRUE(deleted.done) << deleted.failure;
  ASSERT_EQ(deleted.backups.size(), 1u);
  EXPECT_EQ(indexOf("Native"), -1);
  reopen();
  EXPECT_FALSE(nativeOnDisk());
  EXPECT_EQ(indexOf("Native"), -1);

  // Restoring that single backup brings back the Parts subkey with its value, so the backup held
  // the whole tree and not just the top key.
  const auto restored = fix::RestoreBackup(deleted.backups.front(), fix::kDefaultBackupPassword, installation_.target());
  ASSERT_TRUE(restored.ok()) << restored.failure;
  reopen();
  EXPECT_TRUE(nativeOnDisk());
  EXPECT_TRUE(installation_.target().registry().value(RegRoot::LocalMachine, std::string(kNative) + "\\Parts", "Part",
                                                      RegView::View64));

  // A user's own entry goes from that user's hive.
  const ToolChange user =
      list_->Delete(static_cast<std::size_t>(indexOf("AnnTool")), installation_.target(), installation_.backups());
  ASSERT_TRUE(user.done) << user.failure;
  reopen();
  EXPECT_EQ(indexOf("AnnTool"), -1);
}

// Removing every write bit from the SOFTWARE hive file makes it read-only. Delete must then refuse
// without taking a backup, keep the entry, and name the read-only hive in its failure.
TEST_F(UninstallListTest, AReadOnlyHiveKeepsTheEntryAndSaysWhy) {
  const fs::path hive = installation_.drive() / "Windows/System32/config/SOFTWARE";
  fs::permissions(hive, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  reopen();
  const ToolChange refused =
      list_->Delete(static_cast<std::size_t>(indexOf("Native")), installation_.target(), installation_.backups());
  EXPECT_FALSE(refused.done);
  EXPECT_NE(refused.failure.find("read-only"), std::string::npos) << refused.failure;
  EXPECT_TRUE(refused.backups.empty());
  EXPECT_GE(indexOf("Native"), 0);
  // Owner write is given back, and the reopened hive still holds the key.
  fs::permissions(hive, fs::perms::owner_write, fs::perm_options::add);
  reopen();
  EXPECT_TRUE(nativeOnDisk());
}

}  // namespace
}  // namespace kv::tools
