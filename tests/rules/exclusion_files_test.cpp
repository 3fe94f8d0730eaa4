// Exclusion files and their digests in the product key of the same data
// folder. Expected digests are known answers taken from a separate MD5 tool.
#include "rules/exclusion_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/private_registry.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using platform::RegRoot;

// The value name is the digest of the file name alone, so the same name is used whatever folder
// the file is in.
constexpr const char* kBotsValueName = "131ae270ed401b533047a5f1b4e33b92";      // md5("Bots.tve")
constexpr const char* kTwoProductsDigest = "C76B81F8F8C2525B5BCE3007E3863D15";  // of the bytes below
constexpr const char* kTwoProductsBytes = "Adware Kettle\r\nDialer Moss\r\n";
// The registry key under the current user where each exclusion file's digest is stored as a string
// value named after that file.
constexpr const char* kVerificationKey = "SOFTWARE\\Brenwick Limited\\TarvexKnV\\Verification";

// Reads in binary mode so that the CRLF line ends written by the save are compared byte for byte.
std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets a fresh temporary folder. The exclusion files live in data/Excludes, and the
// product key is a private registry opened over the data folder.
class ExclusionFiles : public ::testing::Test {
 protected:
  fs::path data() const { return dir.path() / "data"; }
  fs::path excludes() const { return data() / "Excludes"; }
  fs::path bots() const { return excludes() / "Bots.tve"; }
  // Each call opens a new registry object. Reading again through a fresh one shows that a value
  // reached the hive on disk and was not only held in memory.
  std::unique_ptr<platform::Registry> productKey() const { return platform::openPrivateRegistry(data()); }

  // SaveAll writes every exclusion file, including those with empty lists. The tests rely on this
  // when they count the digest values and look up the WaitFor digest.
  void saveTwoProducts() {
    ExclusionLists lists;
    lists[ExclusionFile::Bots] = {"Adware Kettle", "Dialer Moss"};
    lists[ExclusionFile::Single] = {"Dialer Moss: Registry value: HKLM\\Run\\moss"};
    lists.SaveAll(excludes(), *productKey());
  }

  test::TempDir dir;
};

TEST_F(ExclusionFiles, SaveStoresNameAndDigestOfTheBytes) {
  saveTwoProducts();
  // Entries are written one per line, each ending in CRLF.
  EXPECT_EQ(fileBytes(bots()), kTwoProductsBytes);
  EXPECT_EQ(verificationValueName("Bots.tve"), kBotsValueName);

  // Read back through a fresh registry: the digest reached the data folder's hive.
  const auto reg = productKey();
  const auto value = reg->value(RegRoot::CurrentUser, kVerificationKey, kBotsValueName);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, platform::REG_SZ_T);
  EXPECT_EQ(platform::regDataAsString(value->data), kTwoProductsDigest);
  // There is one value per exclusion file, so files with empty lists also got a digest.
  EXPECT_EQ(reg->values(RegRoot::CurrentUser, kVerificationKey).size(), kExclusionFileCount);

  ExclusionLists loaded;
  loaded.LoadAll(excludes(), *reg);
  EXPECT_EQ(loaded[ExclusionFile::Bots], (Lines{"Adware Kettle", "Dialer Moss"}));
  EXPECT_EQ(loaded[ExclusionFile::Single], Lines{"Dialer Moss: Registry value: HKLM\\Run\\moss"});
  EXPECT_TRUE(loaded[ExclusionFile::WaitFor].empty());
}

TEST_F(ExclusionFiles, OutsideEditStartsEmptyAndIsKeptBeforeOverwrite) {
  saveTwoProducts();
  // Appending outside the save changes the bytes but not the stored digest, so the next load sees
  // a mismatch.
  std::ofstream(bots(), std::ios::binary | std::ios::app) << "Outside Entry\r\n";
  const std::string edited = fileBytes(bots());

  ExclusionLists lists;
  lists.LoadAll(excludes(), *productKey());
  // A mismatch makes the load return an empty list for that file instead of the edited entries.
  EXPECT_TRUE(lists[ExclusionFile::Bots].empty());
  EXPECT_EQ(lists[ExclusionFile::Single].size(), 1u);  // the other files are unaffected

  lists[ExclusionFile::Bots] = {"Trojan Orchid"};
  lists.SaveAll(excludes(), *productKey());
  // Before a mismatched file is overwritten, its edited bytes are kept under a .unverified name.
  // Files that still matched, such as Single.tve, get no copy.
  EXPECT_EQ(fileBytes(excludes() / "Bots.tve.unverified"), edited);
  EXPECT_EQ(fileBytes(bots()), "Trojan Orchid\r\n");
  EXPECT_FALSE(fs::exists(excludes() / "Single.tve.unverified"));

  ExclusionLists next;
  next.LoadAll(excludes(), *productKey());
  EXPECT_EQ(next[ExclusionFile::Bots], Lines{"Trojan Orchid"});

  // A second outside edit is kept beside the first copy, not over it.
  std::ofstream(bots(), std::ios::binary | std::ios::app) << "Again\r\n";
  // The file mismatches again, and the first copy's name is taken, so the new copy gets the -2
  // suffix.
  SaveExclusionFile({"Trojan Orchid"}, bots(), *productKey());
  EXPECT_EQ(fileBytes(excludes() / "Bots.tve.unverified"), edited);
  EXPECT_EQ(fileBytes(excludes() / "Bots.tve.unverified-2"), "Trojan Orchid\r\nAgain\r\n");
}

TEST_F(ExclusionFiles, FileWithoutDigestIsLoadedAndGetsOneAtSave) {
  fs::create_directories(excludes());
  std::ofstream(bots(), std::ios::binary) << kTwoProductsBytes;
  // A value of another type than a string counts as no digest.
  {
    const auto reg = productKey();
    reg->createKey(RegRoot::CurrentUser, kVerificationKey);
    reg->setValue(RegRoot::CurrentUser, kVerificationKey,
                  {kBotsValueName, platform::REG_DWORD_T, platform::regDwordData(7)});
    // flush writes the DWORD value out before this registry object goes away, so the fresh one
    // opened below reads it.
    reg->flush();
  }

  // The list starts non-empty to show that a successful load replaces its contents instead of
  // appending to them.
  Lines list = {"stale"};
  LoadExclusionFile(list, bots(), *productKey());
  EXPECT_EQ(list, (Lines{"Adware Kettle", "Dialer Moss"}));

  const auto reg = productKey();
  // A file without a valid string digest is saved without a .unverified copy and then gets a fresh
  // string digest.
  SaveExclusionFile(list, bots(), *reg);
  EXPECT_EQ(reg->stringValue(RegRoot::CurrentUser, kVerificationKey, kBotsValueName), kTwoProductsDigest);
  EXPECT_FALSE(fs::exists(excludes() / "Bots.tve.unverified"));
}

TEST_F(ExclusionFiles, MissingFileLeavesTheListAsItIs) {
  Lines list = {"kept"};
  // The file was never written, so the load leaves the list as it was.
  LoadExclusionFile(list, bots(), *productKey());
  EXPECT_EQ(list, Lines{"kept"});
}

TEST_F(ExclusionFiles, FailedWriteLeavesTheDigestUnchanged) {
  saveTwoProducts();
  // The file's place taken by a folder: neither readable nor replaceable.
  fs::remove(bots());
  fs::create_directory(bots());
  // The write fails on a folder, so the old digest must still describe the old bytes, and the
  // folder is left in place.
  SaveExclusionFile({"Trojan Orchid"}, bots(), *productKey());
  EXPECT_EQ(productKey()->stringValue(RegRoot::CurrentUser, kVerificationKey, kBotsValueName), kTwoProductsDigest);
  EXPECT_TRUE(fs::is_directory(bots()));

  Lines list = {"kept"};
  // Reading a folder fails the same way as a missing file and leaves the list untouched.
  LoadExclusionFile(list, bots(), *productKey());
  EXPECT_EQ(list, Lines{"kept"});

  // No place to write at all: the folder's name is taken by a file.
  const fs::path blocked = dir.path() / "blocked";
  std::ofstream(blocked) << "not a folder";
  // saveTwoProducts saved WaitFor.tve with an empty list, so its digest exists before the blocked
  // save is tried.
  const std::string waitForName = verificationValueName("WaitFor.tve");
  const auto before = productKey()->stringValue(RegRoot::CurrentUser, kVerificationKey, waitForName);
  ASSERT_TRUE(before.has_value());
  // The parent path is a regular file, so the folder cannot be created. Because the value name
  // depends only on the file name, a digest written here would have replaced the WaitFor digest.
  SaveExclusionFile({"C:\\Program Files\\Kettle\\kettle.exe"}, blocked / "WaitFor.tve", *productKey());
  EXPECT_EQ(productKey()->stringValue(RegRoot::CurrentUser, kVerificationKey, waitForName), before);
}

}  // namespace
}  // namespace kv::rules
