// Hive files through hivex: new hives, every value type, and the rules that
// keep a customer's hive safe (refused writes leave it byte for byte as it was).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/hive_create.h"
#include "platform/hive_file.h"
#include "platform/reg_text.h"
#include "platform/registry_error.h"
#include "platform/text_codec.h"
#include "support/file_bytes.h"
#include "support/real_fixtures.h"
#include "support/reg_canonical.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;
using test::fileBytes;
using test::TempDir;

// Builds one value of each tested type, plus a default (empty-named) value, a name with non-ASCII
// letters, quotes, an equals sign and a backslash, and a 10 KiB binary; tests call it again to get
// an identical list to compare against.
std::vector<RegValue> everyType() {
  std::vector<std::uint8_t> big(10 * 1024);
  // i * 7 wraps modulo 256 in the cast, so the bytes follow a varied, repeating pattern.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  return {
      {"", REG_SZ_T, regStringData("default value")},
      {"String", REG_SZ_T, regStringData("C:\\Program Files\\\"quoted\"")},
      {"Expand", REG_EXPAND_SZ_T, regStringData("%SystemRoot%\\system32")},
      {"Multi", REG_MULTI_SZ_T, regMultiStringData({"one", "zwei", "три"})},
      {"Dword", REG_DWORD_T, regDwordData(0xDEADBEEF)},
      {"Qword", REG_QWORD_T, regQwordData(0x0102030405060708ULL)},
      {"Binary", REG_BINARY_T, {0, 1, 2, 0xFF}},
      {"None", REG_NONE_T, {9, 8}},
      {"BigEndian", REG_DWORD_BIG_ENDIAN_T, {0, 0, 1, 0}},
      {"Resource", REG_RESOURCE_LIST_T, {1, 2, 3}},
      {"Grüße = \"x\" \\ y", REG_SZ_T, regStringData("Ünïcödé 中文")},
      {"TenKB", REG_BINARY_T, big},
  };
}

TEST(HiveFile, NewHiveHoldsEveryValueTypeAcrossACommit) {
  TempDir dir;
  const fs::path file = dir.path() / "new.hive";
  createEmptyHive(file);
  {
    HiveFile hive(file, dir.path() / "copies");
    hive.createKey({"Empty", "Child"});
    // Software\Values is never created explicitly, so setValue must create missing keys along the
    // path.
    for (const auto& v : everyType()) hive.setValue({"Software", "Values"}, v);
    hive.commit();
  }
  // Reopening from disk shows the data survived the commit, not just the in-memory state.
  HiveFile again(file, {});
  EXPECT_TRUE(again.keyExists({"EMPTY", "child"}));
  // Equality with a fresh list requires the same order, names, types and bytes as were written.
  EXPECT_EQ(again.values({"software", "VALUES"}), everyType());
  EXPECT_EQ(again.value({"Software", "Values"}, "grüsse"), std::nullopt);
  // Uppercased ü still matches, so name folding covers non-ASCII letters.
  EXPECT_EQ(again.value({"Software", "Values"}, "GRÜßE = \"X\" \\ Y")->type, REG_SZ_T);

  // hivex's own export tool reads what we wrote.
  const auto exported = test::runCommand("hivexregedit --export '" + file.string() + "' '\\'");
  ASSERT_EQ(exported.status, 0);
  // The checks below expect one line per key holding its folded path, and one line per value that
  // starts with the folded key path and a tab.
  const auto lines = test::canonicalFromHivexregedit(exported.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), foldCase("Empty\\Child")), lines.end());
  const std::string valuesKey = foldCase("Software\\Values") + "\t";
  // Exactly one line per written value, twelve in all.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(valuesKey, 0) == 0; }),
            static_cast<long>(everyType().size()));
}

TEST(HiveFile, DeletesValuesAndSubtreesAndKeepsTheRest) {
  TempDir dir;
  const fs::path file = dir.path() / "h";
  createEmptyHive(file);
  HiveFile hive(file, {});
  hive.setValue({"A", "B", "C"}, {"x", REG_DWORD_T, regDwordData(1)});
  hive.setValue({"A"}, {"keep", REG_SZ_T, regStringData("k")});
  hive.setValue({"A"}, {"drop", REG_SZ_T, regStringData("d")});
  // Value names match regardless of case; the second delete returns false because nothing is left.
  EXPECT_TRUE(hive.deleteValue({"A"}, "DROP"));
  EXPECT_FALSE(hive.deleteValue({"A"}, "drop"));
  // Deleting A\B also removes its subkey C and C's value; a repeat finds nothing, and the empty
  // root path throws.
  EXPECT_TRUE(hive.deleteKey({"a", "b"}));
  EXPECT_FALSE(hive.deleteKey({"A", "B"}));
  EXPECT_THROW(hive.deleteKey({}), RegistryError);
  hive.commit();
  HiveFile again(file, {});
  // Only keep remains under A once the subtree and drop are gone.
  EXPECT_EQ(again.subkeyNames({"A"})->size(), 0u);
  ASSERT_EQ(again.values({"A"})->size(), 1u);
  EXPECT_EQ(again.values({"A"})->front().name, "keep");
}

TEST(HiveFile, FirstCommitCopiesTheHiveOnce) {
  TempDir dir;
  const fs::path file = dir.path() / "h";
  createEmptyHive(file);
  const auto original = fileBytes(file);
  HiveFile hive(file, dir.path() / "copies");
  hive.setValue({"K"}, {"v", REG_DWORD_T, regDwordData(1)});
  hive.commit();
  hive.setValue({"K"}, {"v", REG_DWORD_T, regDwordData(2)});
  hive.commit();
  // Two commits leave one copy holding the bytes from before the first commit, so later commits do
  // not copy again.
  std::vector<fs::path> copies(fs::directory_iterator(dir.path() / "copies"), fs::directory_iterator());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(fileBytes(copies.front()), original);
  std::vector<fs::path> left(fs::directory_iterator(dir.path()), fs::directory_iterator());
  EXPECT_EQ(left.size(), 2u);  // the hive and the copies, no temporary file
}

// Each case spoils a fresh hive in one way; every write must then be refused
// with a message naming the reason, and the file must not change.
TEST(HiveFile, RefusedWritesLeaveTheFileUntouched) {
  // Each case gives a label for SCOPED_TRACE, a function that damages the file in place, and text
  // expected in both writeRefusal and the thrown message.
  struct Case {
    const char* name;
    void (*spoil)(const fs::path&);
    const char* reason;
  };
  const Case cases[] = {
      {"unequal sequence numbers",
       [](const fs::path& f) {
         // A hive Windows did not finish writing: second sequence number
         // behind the first, header checksum still valid.
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         // The checksum is the XOR of the header's first 127 32-bit words and is stored right
         // after them, at byte 508.
         std::uint32_t words[127];
         io.read(reinterpret_cast<char*>(words), sizeof words);
         // Puts the second sequence number one behind the first.
         words[2] = words[1] - 1;
         std::uint32_t sum = 0;
         for (auto w : words) sum ^= w;
         // Rewrites the header with a recomputed checksum, so the sequence mismatch is the only
         // fault.
         io.seekp(0);
         io.write(reinterpret_cast<const char*>(words), sizeof words);
         io.write(reinterpret_cast<const char*>(&sum), sizeof sum);
       },
       "was not written back by Windows and its transaction logs are missing"},
      {"read-only file", [](const fs::path& f) { fs::permissions(f, fs::perms::owner_read | fs::perms::group_read); },
       "read-only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.path() / "h";
    createEmptyHive(file);
    {
      // The committed value gives the spoiled hive something to read back.
      HiveFile prepare(file, {});
      prepare.setValue({"K"}, {"v", REG_DWORD_T, regDwordData(1)});
      prepare.commit();
    }
    c.spoil(file);
    const auto before = fileBytes(file);
    HiveFile hive(file, dir.path() / "copies");
    // The refusal is known as soon as the hive opens, before any write is tried.
    EXPECT_NE(hive.writeRefusal().find(c.reason), std::string::npos) << hive.writeRefusal();
    EXPECT_TRUE(hive.keyExists({"K"}));  // still readable
    try {
      hive.setValue({"K"}, {"w", REG_DWORD_T, regDwordData(2)});
      ADD_FAILURE() << "write was not refused";
    } catch (const RegistryError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    // Deletes are refused as well as sets.
    EXPECT_THROW(hive.deleteKey({"K"}), RegistryError);
    // Committing after refused writes must neither change the file nor create the copies
    // directory.
    hive.commit();
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_FALSE(fs::exists(dir.path() / "copies"));
  }
}

TEST(HiveFile, RefusesValuesWindowsWouldStoreAsBigData) {
  TempDir dir;
  const fs::path file = dir.path() / "h";
  createEmptyHive(file);
  HiveFile hive(file, {});
  // Exactly kMaxWritableValueSize bytes is accepted; one more byte must throw with 16344 in the
  // message.
  hive.setValue({"K"}, {"fits", REG_BINARY_T, std::vector<std::uint8_t>(kMaxWritableValueSize)});
  try {
    hive.setValue({"K"}, {"big", REG_BINARY_T, std::vector<std::uint8_t>(kMaxWritableValueSize + 1)});
    ADD_FAILURE() << "a big value was written";
  } catch (const RegistryError& e) {
    EXPECT_NE(std::string(e.what()).find("16344"), std::string::npos) << e.what();
  }
  // Only fits remains, so the refused value left no trace.
  EXPECT_EQ(hive.values({"K"})->size(), 1u);
}

TEST(HiveFile, DamagedHiveFailsCleanly) {
  TempDir dir;
  const fs::path file = test::realFixture("hives/corrupted_system_hive.xz", dir.path());
  const auto before = fileBytes(file);
  // Opening the corrupted hive throws and leaves its bytes unchanged.
  EXPECT_THROW(HiveFile(file, dir.path() / "copies"), RegistryError);
  EXPECT_EQ(fileBytes(file), before);
}

TEST(HiveFile, NotAHiveFailsCleanly) {
  TempDir dir;
  const fs::path file = dir.path() / "text";
  // 0x3000 bytes of text do not form a hive.
  std::ofstream(file) << std::string(0x3000, 'x');
  EXPECT_THROW(HiveFile(file, {}), RegistryError);
  // A missing path throws too.
  EXPECT_THROW(HiveFile(dir.path() / "missing", {}), RegistryError);
  // A FIFO in a hive's place is refused without waiting for a writer.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  try {
    HiveFile fifo(dir.path() / "fifo", {});
    ADD_FAILURE() << "a FIFO was opened as a hive";
  } catch (const RegistryError& e) {
    EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
  }
}

// A hive cut off after a whole bin still opens; it says it is damaged, reads
// what is there and is never written.
TEST(HiveFile, TruncatedHiveIsReadAsFarAsItGoesAndNeverWritten) {
  TempDir dir;
  const fs::path file = test::realFixture("hives/NTUSER.DAT.xz", dir.path());
  // Cuts the hive 4096 bytes short of the 737280 its header names.
  fs::resize_file(file, 733184);
  const auto before = fileBytes(file);
  HiveFile hive(file, dir.path() / "copies");
  // The warning states both the actual length and the header's length.
  EXPECT_NE(hive.readWarning().find("is damaged: it ends after 733184 bytes, its header names 737280"),
            std::string::npos)
      << hive.readWarning();
  EXPECT_TRUE(hive.keyExists({"Software"}));
  // Reads still work, but writes are refused, and commit then leaves the file as it was.
  EXPECT_THROW(hive.setValue({"Software"}, {"v", REG_DWORD_T, regDwordData(1)}), RegistryError);
  hive.commit();
  EXPECT_EQ(fileBytes(file), before);
}

}  // namespace
}  // namespace kv::platform
