// Folder trees, shredding and process ending on a built installation.
#include "fix/folder_deletion.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fix/locked_folder.h"
#include "fix/services_installation.h"
#include "fix/shredding.h"

namespace kv::fix {
namespace {
namespace fs = std::filesystem;
using test::LockedFolder;
using test::ServicesInstallation;

// The folder given to the tools library, which ShredFile needs to delete anything.
const fs::path kProgram = KV_PROGRAM_DIR;

TEST(DeleteFolderTree, RemovesLinksNeverWhatTheyPointTo) {
  ServicesInstallation installation;
  const fs::path tree = installation.drive() / "Program Files" / "Evil";
  fs::create_directories(tree / "Plugins" / "Deep");
  std::ofstream(tree / "evil.exe") << "MZ";
  std::ofstream(tree / "Plugins" / "Deep" / "hook.dll") << "MZ";
  const fs::path outside = installation.folder() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "precious.txt") << "keep";
  // A folder link pointing outside the tree, plus a file link below, must both go without harming
  // their targets.
  fs::create_directory_symlink(outside, tree / "Plugins" / "Junction");
  fs::create_symlink(outside / "precious.txt", tree / "link.txt");

  // The path is passed in different case. The entries it removes report the drive's own spelling.
  const platform::TreeDeletion deleted = DeleteFolderTree(installation.target(), "C:\\program files\\EVIL");
  EXPECT_TRUE(deleted.complete()) << deleted.failures.front().message();
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(fs::exists(outside / "precious.txt"));
  // The folder itself is the last path removed, after everything inside it.
  EXPECT_EQ(deleted.removed.back(), "C:\\Program Files\\Evil") << "the folder goes after its contents";
}

TEST(DeleteFolderTree, MissingFilesAndUnknownPlaces) {
  ServicesInstallation installation;
  struct Case {
    const char* folder;
    bool complete;
  };
  // Nothing to remove is complete. A file given as the folder, or a drive letter the installation
  // lacks, is incomplete.
  const Case cases[] = {
      {"C:\\Program Files\\Nothing Here", true},
      {"C:\\Windows\\System32\\evilsvc.exe", false},  // a file is no folder
      {"Q:\\Evil", false},
  };
  for (const Case& c : cases) {
    const platform::TreeDeletion deleted = DeleteFolderTree(installation.target(), c.folder);
    EXPECT_EQ(deleted.complete(), c.complete) << c.folder;
    EXPECT_TRUE(deleted.removed.empty()) << c.folder;
  }
  EXPECT_TRUE(fs::exists(installation.drive() / "Windows" / "System32" / "evilsvc.exe"));
}

TEST(DeleteFolderTree, ReportsEveryFailureAndRemovesTheRest) {
  ServicesInstallation installation;
  const fs::path tree = installation.drive() / "Evil";
  fs::create_directories(tree / "Locked");
  fs::create_directories(tree / "Open");
  std::ofstream(tree / "Locked" / "a.dll") << "MZ";
  std::ofstream(tree / "Open" / "b.dll") << "MZ";
  LockedFolder lock(tree / "Locked");
  // Without a lock, nothing in the tree would fail, so the test is skipped.
  if (!lock.locked()) GTEST_SKIP() << "this machine cannot lock a folder";

  const platform::TreeDeletion deleted = DeleteFolderTree(installation.target(), "C:\\Evil");
  EXPECT_FALSE(deleted.complete());
  EXPECT_FALSE(fs::exists(tree / "Open"));
  EXPECT_TRUE(fs::exists(tree / "Locked" / "a.dll"));
  std::vector<std::string> failed;
  for (const auto& failure : deleted.failures) failed.push_back(failure.path);
  EXPECT_NE(std::find(failed.begin(), failed.end(), "C:\\Evil\\Locked\\a.dll"), failed.end());
  // The failures list the locked file and the top folder, which could not go while that file
  // remained; the open branch is still removed.
  EXPECT_NE(std::find(failed.begin(), failed.end(), "C:\\Evil"), failed.end());
}

TEST(ShredFile, OnlyThroughTheToolsComponent) {
  ServicesInstallation installation;
  const char* file = "C:\\Windows\\System32\\evilsvc.exe";
  const fs::path host = installation.drive() / "Windows" / "System32" / "evilsvc.exe";
  // Without a tools library, ShredFile returns false and leaves the file in place.
  EXPECT_FALSE(ShredFile(nullptr, 5, file));
  EXPECT_TRUE(fs::exists(host)) << "nothing is deleted in its place";

  rules::TTVXToolsLibrary tools(kProgram);
  ASSERT_TRUE(tools.Loaded()) << tools.Problem();
  // The drive map lets the library resolve "C:\\" paths to the installation's drive.
  ASSERT_TRUE(tools.SetDriveMap(installation.target().drives()));
  EXPECT_TRUE(ShredFile(&tools, 5, file));
  EXPECT_FALSE(fs::exists(host));
}

}  // namespace
}  // namespace kv::fix
