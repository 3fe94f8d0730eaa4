// The recovery list over a real backup folder: the cache that spares opening
// known archives, stale and damaged archives, purging, and the defaults of
// the index keys.
#include "fix/backup_manager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fix/backup_archives.h"
#include "support/temp_dir.h"

namespace kv::fix {
namespace {
namespace fs = std::filesystem;
using test::Entry;
using test::Index;

// Index with the given product and file and a fixed destination; every other key keeps the value
// Index starts with.
Index fileIndex(std::string product, std::string file) {
  Index index;
  index.product = std::move(product);
  index.file = std::move(file);
  index.destination = "C:\\Program Files\\FunBar";
  return index;
}

// Writes an archive holding the named file, two bytes long, and its index.
void writeFileBackup(const fs::path& archive, const Index& index) {
  test::writeArchive(archive, {{index.file, test::bytes("MZ")}, {"tvRecovery.ini", test::indexBytes(index)}});
}

// Archive names in the order the list holds its items.
std::vector<std::string> archivesListed(const TBackupManager& manager) {
  std::vector<std::string> names;
  for (const TBackupFile& item : manager.Backups().Items()) names.push_back(item.BFile);
  return names;
}

// Each test gets its own temporary backup folder; manager() builds a new manager on every call, so
// between refreshes only the cache file in that folder carries state over.
class BackupListTest : public ::testing::Test {
 protected:
  fs::path archive(const std::string& name) const { return dir_.path() / name; }
  config::IniFile cache() const { return config::loadIniFile(dir_.path() / kRecoveryCacheName); }
  TBackupManager manager() const { return TBackupManager(dir_.path(), test::kPassword); }

  kv::test::TempDir dir_;
};

TEST_F(BackupListTest, CacheSparesKnownArchivesAndForgetsRemovedOnes) {
  writeFileBackup(archive("FunBar.zip"), fileIndex("FunBar Toolbar", "bar.dll"));
  writeFileBackup(archive("FunBar1.zip"), fileIndex("FunBar Toolbar", "bar.exe"));
  writeFileBackup(archive("Spyware.zip"), fileIndex("Spyware", "spy.exe"));
  std::ofstream(archive("notes.txt")) << "not an archive";

  // The first refresh opens all three archives; notes.txt is neither listed nor reported as
  // progress.
  TBackupManager first = manager();
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  first.OnProgress = [&](std::size_t i, std::size_t n) { progress.emplace_back(i, n); };
  first.Refresh();
  EXPECT_EQ(archivesListed(first), (std::vector<std::string>{"FunBar.zip", "FunBar1.zip", "Spyware.zip"}));
  // Progress is reported once per opened archive as (index, total): three archives give (0,3),
  // (1,3), (2,3).
  EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {1, 3}, {2, 3}}));
  // Products group the backups by product name and count them: two archives of "FunBar Toolbar",
  // one of "Spyware".
  ASSERT_EQ(first.Products().Count(), 2u);
  EXPECT_EQ(first.Products()[0].Name, "FunBar Toolbar");
  EXPECT_EQ(first.Products()[0].Count, 2);
  EXPECT_EQ(first.Products().Find("Spyware")->Count, 1);
  // The cache holds one section per archive name, with the keys of its index.
  EXPECT_EQ(cache().read("FunBar1.zip", "File"), "bar.exe");

  // A known archive is not opened again: without its index it is still
  // listed from the cache. Only the new one is read.
  test::writeArchive(archive("FunBar.zip"), {{"bar.dll", test::bytes("MZ")}});
  // One new archive and one removed archive since the first refresh.
  writeFileBackup(archive("Later.zip"), fileIndex("Later", "later.exe"));
  fs::remove(archive("Spyware.zip"));
  TBackupManager second = manager();
  progress.clear();
  second.OnProgress = [&](std::size_t i, std::size_t n) { progress.emplace_back(i, n); };
  second.Refresh();
  EXPECT_EQ(archivesListed(second), (std::vector<std::string>{"FunBar.zip", "FunBar1.zip", "Later.zip"}));
  // Only Later.zip was opened, so the count is one: (0,1).
  EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}}));
  // FunBar.zip now has no index, yet its whole record comes back as first read, taken from its
  // cache section.
  EXPECT_EQ(second.Backups()[0], (TBackupFile{"FunBar.zip", "bar.dll", "2026-03-01 13:00:00", "Adware: FunBar",
                                               "C:\\Program Files\\FunBar", "FunBar Toolbar", bftFile}));
  EXPECT_FALSE(cache().hasSection("Spyware.zip")) << "the section of a removed archive goes";
  EXPECT_TRUE(cache().hasSection("Later.zip"));
  EXPECT_TRUE(second.Damaged().empty());
}

// Archives without an index, with an index of no sections, or that are not zips at all go to
// Damaged, each with a reason.
TEST_F(BackupListTest, DamagedArchivesAreListedApartAndNeverCached) {
  writeFileBackup(archive("Good.zip"), fileIndex("Good", "good.exe"));
  test::writeArchive(archive("NoIndex.zip"), {{"evil.exe", test::bytes("MZ")}});
  test::writeArchive(archive("EmptyIndex.zip"), {{"tvRecovery.ini", test::bytes("; nothing\r\n")}});
  std::ofstream(archive("Broken.zip")) << "PK but not really";

  // Two passes, because damaged archives are never cached: the second refresh must open and report
  // them again in the same way.
  for (int pass = 0; pass < 2; ++pass) {
    TBackupManager list = manager();
    list.Refresh();
    EXPECT_EQ(archivesListed(list), std::vector<std::string>{"Good.zip"});
    std::vector<std::string> damaged;
    for (const DamagedBackup& d : list.Damaged()) {
      damaged.push_back(d.BFile);
      EXPECT_FALSE(d.Reason.empty()) << d.BFile;
    }
    EXPECT_EQ(damaged, (std::vector<std::string>{"Broken.zip", "EmptyIndex.zip", "NoIndex.zip"}));
    // The third damaged entry, NoIndex.zip, gives a reason naming the missing tvRecovery.ini.
    EXPECT_NE(list.Damaged()[2].Reason.find("tvRecovery.ini"), std::string::npos) << list.Damaged()[2].Reason;
    // The cache holds a section for the good archive alone.
    EXPECT_EQ(cache().sectionNames(), std::vector<std::string>{"Good.zip"});
  }
  EXPECT_TRUE(fs::exists(archive("NoIndex.zip"))) << "a damaged archive stays in the folder";
}

TEST_F(BackupListTest, PurgeDeletesTheArchiveAndFailsWhenItIsGoneAlready) {
  writeFileBackup(archive("A.zip"), fileIndex("A", "a.exe"));
  writeFileBackup(archive("B.zip"), fileIndex("B", "b.exe"));
  TBackupManager list = manager();
  list.Refresh();

  // Purging item 0 deletes A.zip from the folder and its section from the cache.
  EXPECT_TRUE(list.Backups().Purge(0).ok());
  EXPECT_FALSE(fs::exists(archive("A.zip")));
  EXPECT_FALSE(cache().hasSection("A.zip"));

  fs::remove(archive("B.zip"));
  // B.zip is still addressed as item 1 after A was purged; with its file already removed, the
  // purge fails and the reason names it.
  const RecoveryOutcome purged = list.Backups().Purge(1);
  EXPECT_FALSE(purged.ok());
  EXPECT_NE(purged.failure.find("B.zip"), std::string::npos) << purged.failure;
  // A failed purge leaves the cache alone; the refresh that follows finds no B.zip and drops its
  // section.
  EXPECT_TRUE(cache().hasSection("B.zip")) << "the stale section waits for the next refresh";
  list.Refresh();
  EXPECT_EQ(list.Backups().Count(), 0u);
  EXPECT_FALSE(cache().hasSection("B.zip"));
}

// A backup folder that does not exist lists nothing, and refreshing does not create it.
TEST_F(BackupListTest, FolderNotMadeYetListsNothing) {
  TBackupManager list(dir_.path() / "Recovery", test::kPassword);
  list.Refresh();
  EXPECT_EQ(list.Backups().Count(), 0u);
  EXPECT_FALSE(fs::exists(dir_.path() / "Recovery"));
}

// Main1 gives empty Product and Description and an unknown Type; Main2 gives a lowercase Type,
// empty Date and Destination, and a full path in File.
TEST(ReadBackupFile, DefaultsForMissingAndEmptyKeys) {
  const config::IniFile ini = config::IniFile::parse(
      "[Main1]\nProduct=\nDescription=\nType=Weird\n"
      "[Main2]\nType=registry\nDate=\nDestination=\nFile=C:\\Data\\Recovery\\tvRecovery.reg\n");
  // Empty Product and Description become "Unknown" and "No description", the missing Date and
  // Destination get their default texts, the missing File stays empty, and the unknown Type falls
  // back to bftFile.
  const TBackupFile bare = ReadBackupFile(ini, "Main1", "X.zip");
  EXPECT_EQ(bare, (TBackupFile{"X.zip", "", "No date specified", "No description", "No destination", "Unknown",
                               bftFile}));
  // The default date text cannot be parsed, so Date2 holds no time.
  EXPECT_FALSE(bare.Date2());

  const TBackupFile registry = ReadBackupFile(ini, "Main2", "X.zip");
  // The Type text is matched regardless of case: "registry" gives bftRegistry.
  EXPECT_EQ(registry.BackupType, bftRegistry);
  EXPECT_EQ(registry.Date, "") << "only a missing date gets the default text";
  // An empty Destination is kept empty; only a missing one gets "No destination".
  EXPECT_EQ(registry.Destination, "");
  // DisplayName is the last part of File's path.
  EXPECT_EQ(registry.DisplayName(), "tvRecovery.reg");
}

}  // namespace
}  // namespace kv::fix
