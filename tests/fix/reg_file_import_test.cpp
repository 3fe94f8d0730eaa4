// The importer of registry exports on a real hive: both header forms, key
// and value deletion, names and data forms of the 8-bit export, and texts
// it must refuse.
#include "fix/reg_file_import.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fix/services_installation.h"
#include "support/temp_dir.h"

namespace kv::fix {
namespace {
namespace fs = std::filesystem;
using namespace platform;

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

class ImportRegTextTest : public ::testing::Test {
 protected:
  // installation_ is rebuilt for each test, so every test starts from this seeding: one value
  // three keys below SOFTWARE\Old, so deleting Old must remove a whole subtree, and two FunBar
  // values, one for each deletion form in the text.
  void SetUp() override {
    Registry& reg = registry();
    reg.setValue(RegRoot::LocalMachine, "SOFTWARE\\Old\\Sub\\Deeper", {"x", REG_SZ_T, regStringData("x")});
    reg.setValue(RegRoot::LocalMachine, "SOFTWARE\\FunBar", {"gone", REG_SZ_T, regStringData("1")});
    reg.setValue(RegRoot::LocalMachine, "SOFTWARE\\FunBar", {"gone too", REG_SZ_T, regStringData("2")});
  }
  Registry& registry() { return installation_.target().registry(); }
  // Reads only from HKLM\SOFTWARE\FunBar, the key under which every value these tests write or
  // delete lives.
  std::optional<RegValue> value(std::string_view name) {
    return registry().value(RegRoot::LocalMachine, "SOFTWARE\\FunBar", name);
  }

  test::ServicesInstallation installation_;
};

TEST_F(ImportRegTextTest, AppliesTheEightBitForm) {
  const std::string text =
      "REGEDIT4\r\n\r\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Old]\r\n"
      "\r\n[HKLM\\SOFTWARE\\FunBar]\r\n"
      "\"gone\"=-\r\n"
      "-\"gone too\"\r\n"
      "\"Back\\\\Slash \\\"q\\\"\"=\"C:\\\\Program Files\\\\\\\"FunBar\\\"\"\r\n"
      "\"x=y\"=\"z\"\r\n"
      "\"Caf\xE9\"=\"na\xEFve\"\r\n"
      "\"Expand\"=hex(2):25,57,49,4e,44,49,52,25,5c,e9,00\r\n"
      "\"Multi\"=hex(7):61,00,62,\\\r\n  00,00\r\n"
      "\"Upper\"=DWORD:0000FFFF\r\n"
      "\"BigEndian\"=hex(5):00,00,00,01\r\n";
  // Code page 1252 turns the 8-bit bytes of names, strings and hex(2) data into the UTF-8 text of
  // the expected table below. The text deletes Old under its full root name, then opens FunBar
  // under the short HKLM.
  const ImportResult result = ImportRegText(bytes(text), registry(), 1252);
  EXPECT_TRUE(result.ok()) << result.failures.front();

  EXPECT_FALSE(registry().keyExists(RegRoot::LocalMachine, "SOFTWARE\\Old"));
  EXPECT_FALSE(value("gone"));
  EXPECT_FALSE(value("gone too"));
  const std::pair<const char*, RegValue> expected[] = {
      {"Back\\Slash \"q\"", {"Back\\Slash \"q\"", REG_SZ_T, regStringData("C:\\Program Files\\\"FunBar\"")}},
      {"x=y", {"x=y", REG_SZ_T, regStringData("z")}},
      {"Café", {"Café", REG_SZ_T, regStringData("naïve")}},
      {"Expand", {"Expand", REG_EXPAND_SZ_T, regStringData("%WINDIR%\\é")}},
      {"Multi", {"Multi", REG_MULTI_SZ_T, regMultiStringData({"a", "b"})}},
      {"Upper", {"Upper", REG_DWORD_T, regDwordData(0xFFFF)}},
      {"BigEndian", {"BigEndian", REG_DWORD_BIG_ENDIAN_T, {0, 0, 0, 1}}},
  };
  for (const auto& [name, v] : expected) {
    const auto stored = value(name);
    // ASSERT stops the test at the first missing value, before it is dereferenced.
    ASSERT_TRUE(stored) << name;
    EXPECT_EQ(*stored, v) << name;
  }
}

// A text that does not read whole applies nothing of what reads.
TEST_F(ImportRegTextTest, RefusesTextsThatDoNotReadWhole) {
  // The last text holds a deletion and a new value before its bad line. Since nothing is applied,
  // the whole text must be read before any of it changes the hive.
  const std::pair<std::vector<std::uint8_t>, const char*> texts[] = {
      {bytes("REGEDIT5\r\n\r\n[HKLM\\SOFTWARE\\FunBar]\r\n\"new\"=\"1\"\r\n"), "starts neither with"},
      {{}, "starts neither with"},
      {bytes("REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Old]\r\n\"new\"=\"no key is open after a deletion\"\r\n"),
       "line 4: a value line outside any key"},
      {bytes("REGEDIT4\r\n\r\n[HKLM\\SOFTWARE\\FunBar]\r\n\"gone\"=-\r\n\"new\"=\"1\"\r\n\"bad\"=hex:0\r\n"),
       "line 6: the data of \"bad\" cannot be read"},
  };
  for (const auto& [text, reason] : texts) {
    const ImportResult result = ImportRegText(text, registry(), 1252);
    EXPECT_EQ(result.applied, 0u) << reason;
    ASSERT_EQ(result.failures.size(), 1u) << reason;
    EXPECT_NE(result.failures[0].find(reason), std::string::npos) << result.failures[0];
  }
  // Checked once, after all four texts: none of them wrote "new", the fourth did not delete
  // "gone", and the third did not delete Old.
  EXPECT_FALSE(value("new"));
  EXPECT_TRUE(value("gone"));
  EXPECT_TRUE(registry().keyExists(RegRoot::LocalMachine, "SOFTWARE\\Old"));
}

TEST_F(ImportRegTextTest, FileThatDoesNotExistDoesNothing) {
  kv::test::TempDir dir;
  // A missing file is not a failure: the result is ok and nothing is imported.
  EXPECT_TRUE(ImportRegFile(dir.path() / "missing.reg", registry(), 1252).ok());
  const fs::path file = dir.path() / "new.reg";
  // Written in binary mode so that the \r\n line ends reach the file unchanged.
  std::ofstream(file, std::ios::binary) << "REGEDIT4\r\n\r\n[HKLM\\SOFTWARE\\FunBar]\r\n\"new\"=\"1\"\r\n";
  const ImportResult result = ImportRegFile(file, registry(), 1252);
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(value("new"), (RegValue{"new", REG_SZ_T, regStringData("1")}));
}

}  // namespace
}  // namespace kv::fix
