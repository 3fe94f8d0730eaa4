/*
 * Tests that finding temporary files collects each temporary folder named by the machine or by a
 * user once, skipping a drive root, and lists every regular file beneath it without following
 * links. They then check that deleting that list removes only files that are still plain files,
 * counting them and reporting the rest as kept. Each test gets a fresh copy of the "tempcleaner"
 * installation, because the tests delete files and plant links in it.
 */
#include "scan/temporary_files_cleaner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "rule_scan_fixture.h"

namespace kv::scan::test {
namespace {

// Ann's hive names her own temporary folder, the machine names the Windows
// folder's again in other case, and Ben's names the bare drive root.
class TemporaryFilesCleaner : public ::testing::Test {
 protected:
  // A member, not a suite-wide static, because each test changes the drive.
  TemporaryFilesCleaner() : installation_("tempcleaner") {}

  fs::path windowsTemp() const { return installation_.drive() / "Windows" / "Temp"; }
  fs::path annTemp() const { return installation_.drive() / "Users" / "Ann" / "AppData" / "Local" / "Temp"; }
  fs::path outside() const { return installation_.drive() / "Users" / "Ben" / "Documents"; }

  // Creates missing parent folders and returns the path, so calls can build the list of planted
  // files directly.
  static fs::path write(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "content";
    return file;
  }
  // Sorted because files are found in no fixed order.
  std::vector<fs::path> sortedFiles() const {
    std::vector<fs::path> files = findTemporaryFiles(installation_.target()).files;
    std::sort(files.begin(), files.end());
    return files;
  }

  Installation installation_;
};

TEST_F(TemporaryFilesCleaner, ListsEveryFileOfEachUsersFolderOnceAndNoDriveRoot) {
  const std::vector<fs::path> planted = {write(annTemp() / "setup.tmp"), write(windowsTemp() / "a.tmp"),
                                         write(windowsTemp() / "deep" / "er" / "b.log")};
  const fs::path kept = write(outside() / "letter.doc");

  const TemporaryFiles found = findTemporaryFiles(installation_.target());
  // "C:\Windows\Temp\" appears once though the machine names it again in other case, and Ben's
  // drive root is not a temporary folder.
  EXPECT_EQ(found.folders, (std::vector<std::string>{"C:\\Windows\\Temp\\", "C:\\Users\\Ann\\AppData\\Local\\Temp\\"}));
  std::vector<fs::path> expected = planted;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sortedFiles(), expected);

  const CleaningOutcome outcome = deleteTemporaryFiles(found.files);
  EXPECT_EQ(outcome.removed, 3u);
  EXPECT_TRUE(outcome.kept.empty());
  for (const fs::path& file : planted) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::exists(kept));
  // Only files are deleted; the subfolders they sat in remain.
  EXPECT_TRUE(fs::is_directory(windowsTemp() / "deep")) << "folders themselves stay";
}

TEST_F(TemporaryFilesCleaner, NeverFollowsALinkOutOfTheFolder) {
  const fs::path letter = write(outside() / "letter.doc");
  write(outside() / "sub" / "notes.txt");
  // Both a folder link and a file link inside Windows\Temp lead to Ben's documents, and neither is
  // listed.
  fs::create_directory_symlink(outside(), windowsTemp() / "to-documents");
  fs::create_symlink(letter, windowsTemp() / "letter-link.doc");
  const fs::path own = write(windowsTemp() / "own.tmp");
  // Ann's whole temporary folder turned into a link to Ben's documents.
  fs::remove_all(annTemp());
  // Once Ann's folder is itself a link, it drops out of found.folders entirely.
  fs::create_directory_symlink(outside(), annTemp());

  const TemporaryFiles found = findTemporaryFiles(installation_.target());
  EXPECT_EQ(found.folders, std::vector<std::string>{"C:\\Windows\\Temp\\"});
  EXPECT_EQ(found.files, std::vector<fs::path>{own});

  EXPECT_EQ(deleteTemporaryFiles(found.files).removed, 1u);
  EXPECT_TRUE(fs::exists(letter));
  EXPECT_TRUE(fs::exists(outside() / "sub" / "notes.txt"));
  // The file link is left in place, as well as its target.
  EXPECT_TRUE(fs::is_symlink(windowsTemp() / "letter-link.doc"));
}

// A file that changed between the list and the deletion stays uncounted;
// one that became a link is left alone, and so is what it points to.
TEST_F(TemporaryFilesCleaner, CountsOnlyWhatItRemoved) {
  // A lambda without captures converts to this plain function pointer.
  struct Change {
    const char* name;
    void (*apply)(const fs::path& file, const fs::path& outside);
  };
  const Change changes[] = {
      {"gone", [](const fs::path& file, const fs::path&) { fs::remove(file); }},
      {"folder",
       [](const fs::path& file, const fs::path&) {
         fs::remove(file);
         fs::create_directory(file);
         write(file / "inner.tmp");
       }},
      {"link",
       [](const fs::path& file, const fs::path& outside) {
         fs::remove(file);
         fs::create_symlink(outside / "letter.doc", file);
       }},
  };
  const fs::path letter = write(outside() / "letter.doc");
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // The file is named after the change so that the kept entry can be matched to it.
    const fs::path changed = write(windowsTemp() / change.name);
    const fs::path plain = write(windowsTemp() / "plain.tmp");
    const TemporaryFiles found = findTemporaryFiles(installation_.target());
    // Both files must be listed before the change, or the outcome below would not test a change
    // made after listing.
    ASSERT_EQ(found.files.size(), 2u);
    change.apply(changed, outside());

    const CleaningOutcome outcome = deleteTemporaryFiles(found.files);
    EXPECT_EQ(outcome.removed, 1u);
    ASSERT_EQ(outcome.kept.size(), 1u);
    // find is used because the kept entry may carry more than the bare path.
    EXPECT_NE(outcome.kept[0].find(changed.string()), std::string::npos) << outcome.kept[0];
    EXPECT_FALSE(fs::exists(plain));
    EXPECT_TRUE(fs::exists(letter));
    // The changed entry, which may now be a folder or a link, is removed so the next change starts
    // from the same two files; plain.tmp was already deleted by the cleaner.
    fs::remove_all(changed);
  }
}

}  // namespace
}  // namespace kv::scan::test
