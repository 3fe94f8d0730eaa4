// Resetting Internet Explorer pages on a 64-bit installation with two
// users: a page of another user than the current one changes in that
// user's hive, a machine page in the view it was read from, each backed up
// first; read back from the hive files by hivexregedit, then restored.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browsers/ie_pages.h"
#include "fix/backup_restore.h"
#include "fix/fix_manager.h"
#include "platform/text_codec.h"
#include "support/built_installations.h"
#include "support/real_fixtures.h"
#include "support/reg_canonical.h"
#include "support/temp_dir.h"

namespace kv::fix {
namespace {
namespace fs = std::filesystem;
using browsers::TBrowserProfile;
using browsers::TCacheItem;

// The security identifier of the profile whose pages are reset; its hive is not the current
// user's.
constexpr const char* kBob = "S-1-5-21-5555555555-6666666666-7777777777-1002";

// Two page lines, one under the current user's root and one under the machine root. The machine
// line is read in both views, so the two lines give three items.
const std::vector<std::string> kPageList = {
    "0|HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main\\Start Page",
    "0|HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Main\\Start Page",
};

// Upper-case hex, two digits per byte with the high nibble first: the bytes 0x0A, 0xFF give
// "0AFF", the form compared with the data field of an exported line.
std::string hexOf(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (const auto b : bytes) out += "0123456789ABCDEF"[b >> 4], out += "0123456789ABCDEF"[b & 15];
  return out;
}

// The string `name` of `key` as hivexregedit reads it from the hive file;
// "<missing>" when the tool does not list it.
std::string exportedString(const fs::path& hive, const std::string& key, const std::string& name) {
  // Exports the whole hive from its root. A tool failure returns a marker that no expected page
  // equals, so the comparison fails and shows why.
  const auto exported = test::runCommand("hivexregedit --export '" + hive.string() + "' '\\'");
  if (exported.status != 0) return "<hivexregedit failed>";
  // Key and name are case-folded and tab-separated, the way each canonical line starts; the data
  // is the last tab-separated field.
  const auto prefix = platform::foldCase(key) + "\t" + platform::foldCase(name) + "\t";
  for (const auto& line : test::canonicalFromHivexregedit(exported.out)) {
    if (!line.starts_with(prefix)) continue;
    const auto hex = line.substr(line.rfind('\t') + 1);
    for (const char* page : {"about:blank", "http://alice.example/home", "http://bob.example/home",
                             "http://machine32.example/", "http://machine64.example/"}) {
      // Each known page is encoded with regStringData and compared as hex, so the vectors the
      // tests compare read as page text and not bytes.
      if (hex == hexOf(platform::regStringData(page))) return page;
    }
    return "<other data " + hex + ">";
  }
  return "<missing>";
}

TBrowserProfile bobProfile() {
  TBrowserProfile bob;
  bob.BrowserType = browsers::bInternetExplorer;
  bob.ProfileName = "Bob";
  // ProfileLocation points into the users' root by this identifier, so this profile's pages are
  // read from its own hive and not from the current user's.
  bob.ProfileLocation = std::string("HKU\\") + kBob + "\\";
  return bob;
}

class PageReset : public ::testing::Test {
 protected:
  PageReset() {
    test::copyBuiltInstallation(test::imageDescription("browsers"), drive());
    open();
  }

  // Alice plays the current user; the pages reset are Bob's. A hive's
  // write bit counts when the target opens it.
  void open() {
    // The old manager is released first because it was built from the target about to be replaced.
    manager_.reset();
    target_ = std::make_unique<platform::WindowsTarget>(
        platform::TargetOptions{drive(), {}, "Alice", dir_.path() / "copies"});
    manager_ = std::make_unique<TFixManager>(RemovalTarget{*target_, nullptr});
    manager_->SetDataFolder(dir_.path() / "data");
    manager_->SetProgramFolder(dir_.path() / "program");
    // Backups go to the Recovery subfolder of the data folder, where the test later lists the
    // archives.
    manager_->SetRecoveryFolder(recovery());
  }

  fs::path drive() const { return dir_.path() / "C"; }
  fs::path recovery() const { return dir_.path() / "data" / "Recovery"; }
  fs::path software() const { return drive() / "Windows" / "System32" / "config" / "SOFTWARE"; }
  fs::path userHive(const char* user) const { return drive() / "Users" / user / "NTUSER.DAT"; }

  // What each hive file holds for the four pages.
  std::vector<std::string> pagesOnDisk() const {
    // User hives hold the key under Software from their root. The SOFTWARE hive has no such
    // prefix, and its 32-bit view lies under Wow6432Node.
    const std::string main = "Software\\Microsoft\\Internet Explorer\\Main";
    return {exportedString(userHive("Alice"), main, "Start Page"), exportedString(userHive("Bob"), main, "Start Page"),
            exportedString(software(), "Microsoft\\Internet Explorer\\Main", "Start Page"),
            exportedString(software(), "Wow6432Node\\Microsoft\\Internet Explorer\\Main", "Start Page")};
  }

  test::TempDir dir_;
  std::unique_ptr<platform::WindowsTarget> target_;
  std::unique_ptr<TFixManager> manager_;
};

TEST_F(PageReset, ChangesTheProfilesOwnHiveAndViewAndRestoresFromItsBackup) {
  TBrowserProfile bob = bobProfile();
  bob.StoreItems[browsers::ctPages].items() = browsers::readIePages(target_->registry(), bob, kPageList);
  ASSERT_EQ(bob.StoreItems[browsers::ctPages].items().size(), 3u);

  // Bob's own page and the 32-bit machine page go; the 64-bit one stays.
  const auto decide = [](const TBrowserProfile&, browsers::TCacheType, const TCacheItem* item) {
    // An absent item is never reset; of the rest, only the item read from the 64-bit view is kept.
    return item && item->AccessBits != 64;
  };
  std::vector<std::string> backedUp;
  const auto backup = [&](const TBrowserProfile& profile, const browsers::IePageValue& page) {
    backedUp.push_back(page.key);
    // Records each key before the manager writes its archive; resetIePages gets the manager's
    // result.
    return manager_->BackupBrowserPage(profile, page);
  };
  std::vector<std::string> faults;
  browsers::resetIePages(target_->registry(), bob, decide, backup, faults);
  EXPECT_TRUE(faults.empty()) << faults.front();
  // The changed hives are written to their files, since pagesOnDisk reads the files and not the
  // target.
  target_->registry().flush();

  // Exactly two backups, one per changed page. Each key is named as it is stored: under the
  // identifier for the user page, and without a view folder for the 32-bit machine page.
  EXPECT_EQ(backedUp, (std::vector<std::string>{std::string(kBob) + "\\Software\\Microsoft\\Internet Explorer\\Main",
                                                "SOFTWARE\\Microsoft\\Internet Explorer\\Main"}));
  EXPECT_EQ(bob.StoreItems[browsers::ctPages].items()[0].Content, "about:blank");
  // Order is the current user's hive, the profile's hive, the 64-bit machine view, then the 32-bit
  // one; the current user's page is untouched.
  EXPECT_EQ(pagesOnDisk(), (std::vector<std::string>{"http://alice.example/home", "about:blank",
                                                     "http://machine64.example/", "about:blank"}));

  std::vector<fs::path> archives;
  // One archive per backed-up page is expected in the recovery folder.
  for (const auto& entry : fs::directory_iterator(recovery())) archives.push_back(entry.path());
  ASSERT_EQ(archives.size(), 2u);
  for (const auto& archive : archives) {
    // Each archive is restored straight from its file with the default password into the same
    // target, and the hives are then read back from disk.
    const auto restored = RestoreBackup(archive, kDefaultBackupPassword, *target_);
    EXPECT_TRUE(restored.ok()) << archive << ": " << restored.failure;
  }
  EXPECT_EQ(pagesOnDisk(), (std::vector<std::string>{"http://alice.example/home", "http://bob.example/home",
                                                     "http://machine64.example/", "http://machine32.example/"}));
}

TEST_F(PageReset, AFailedBackupLeavesThePageAndNamesIt) {
  TBrowserProfile bob = bobProfile();
  // The hive becomes read-only for all users; open() follows because the write bit only counts
  // when the target opens the hive.
  fs::permissions(userHive("Bob"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  open();
  // Only the user page line, so the profile gets a single item.
  bob.StoreItems[browsers::ctPages].items() = browsers::readIePages(target_->registry(), bob, {kPageList[0]});
  std::vector<std::string> faults;
  browsers::resetIePages(
      target_->registry(), bob, [](const TBrowserProfile&, browsers::TCacheType, const TCacheItem*) { return true; },
      [&](const TBrowserProfile& profile, const browsers::IePageValue& page) {
        return manager_->BackupBrowserPage(profile, page);
      },
      faults);
  // A failed backup gives one fault naming the value, and the page keeps its old content both in
  // the item and in the hive file.
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("Start Page"), std::string::npos) << faults[0];
  EXPECT_EQ(bob.StoreItems[browsers::ctPages].items()[0].Content, "http://bob.example/home");
  target_->registry().flush();
  EXPECT_EQ(pagesOnDisk()[1], "http://bob.example/home");
}

}  // namespace
}  // namespace kv::fix
