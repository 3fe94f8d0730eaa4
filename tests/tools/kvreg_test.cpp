// kvreg as a technician runs it: against real hives from real machines, a
// damaged hive, and a round trip of every value type.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/reg_text.h"
#include "support/real_fixtures.h"
#include "support/reg_canonical.h"
#include "support/temp_dir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::runCommand;

const std::string kKvreg = std::string(KV_PROGRAM_DIR) + "/kvreg";

std::vector<std::uint8_t> fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// What kvreg exports of a hive, in the canonical form.
std::vector<std::string> ourExport(const fs::path& hive, const fs::path& work, bool regedit4 = false) {
  const fs::path out = work / (hive.filename().string() + ".reg");
  const auto r = runCommand(kKvreg + " export --data=" + quoted(work / "data") + " --hive=" + quoted(hive) +
                            (regedit4 ? " --regedit4 " : " ") + quoted(out) + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  return test::canonicalFromOperations(platform::parseRegText(fileBytes(out)), "HIVE");
}

std::vector<std::string> hivexExport(const fs::path& hive) {
  const auto r = runCommand("hivexregedit --export " + quoted(hive) + " '\\'");
  EXPECT_EQ(r.status, 0);
  return test::canonicalFromHivexregedit(r.out);
}

TEST(Kvreg, RealHivesExportAsHivexReadsThem) {
  test::TempDir dir;
  for (const char* name : {"hives/NTUSER.DAT.xz", "hives/UsrClass.dat.xz", "hives/SYSTEM.xz"}) {
    SCOPED_TRACE(name);
    const fs::path hive = test::realFixture(name, dir.path());
    const auto before = fileBytes(hive);
    const auto ours = ourExport(hive, dir.path());
    const auto theirs = hivexExport(hive);
    EXPECT_GT(ours.size(), 100u);
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(fileBytes(hive), before);
  }
}

TEST(Kvreg, DamagedHiveFailsWithOneLineAndNoWrite) {
  test::TempDir dir;
  const fs::path hive = test::realFixture("hives/corrupted_system_hive.xz", dir.path());
  const auto before = fileBytes(hive);
  std::ofstream(dir.path() / "in.reg") << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\HIVE\\X]\r\n\"a\"=\"b\"\r\n";
  const std::string data = " --data=" + quoted(dir.path() / "data");
  for (const std::string& args : {"export --hive=" + quoted(hive) + " " + quoted(dir.path() / "out.reg"),
                                  "import --hive=" + quoted(hive) + " " + quoted(dir.path() / "in.reg")}) {
    SCOPED_TRACE(args);
    const auto r = runCommand(kKvreg + data + " " + args + " 2>&1 >/dev/null");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_EQ(r.out.rfind("kvreg: ", 0), 0u) << r.out;
  }
  EXPECT_EQ(fileBytes(hive), before);
  EXPECT_FALSE(fs::exists(dir.path() / "out.reg"));
}

TEST(Kvreg, EveryValueTypeRoundTripsThroughANewHive) {
  test::TempDir dir;
  const fs::path source = fs::path(KV_TEST_DATA) / "reg" / "every-type.reg";
  const fs::path hive = dir.path() / "new.hive";
  const std::string data = " --data=" + quoted(dir.path() / "data");
  ASSERT_EQ(runCommand(kKvreg + " new-hive " + quoted(hive)).status, 0);
  ASSERT_EQ(runCommand(kKvreg + data + " import --hive=" + quoted(hive) + " " + quoted(source)).status, 0);

  const auto expected = test::canonicalFromOperations(platform::parseRegText(fileBytes(source)), "HIVE");
  EXPECT_EQ(ourExport(hive, dir.path()), expected);
  // hivex's own tool reads the hive we wrote the same way.
  EXPECT_EQ(hivexExport(hive), expected);
}

TEST(Kvreg, FailedImportLeavesTheHiveUnchanged) {
  test::TempDir dir;
  const fs::path hive = dir.path() / "h";
  const std::string data = " --data=" + quoted(dir.path() / "data");
  ASSERT_EQ(runCommand(kKvreg + " new-hive " + quoted(hive)).status, 0);
  const auto before = fileBytes(hive);
  // The second key lies outside the hive: nothing of the file may be applied.
  std::ofstream(dir.path() / "in.reg") << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\HIVE\\Good]\r\n\"a\"=\"b\"\r\n\r\n"
                                          "[HKEY_CURRENT_USER\\Elsewhere]\r\n\"c\"=\"d\"\r\n";
  const auto r = runCommand(kKvreg + data + " import --hive=" + quoted(hive) + " " + quoted(dir.path() / "in.reg") + " 2>&1");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(fileBytes(hive), before);
  EXPECT_NE(runCommand(kKvreg + " new-hive " + quoted(hive) + " 2>/dev/null").status, 0);  // never overwrites
  EXPECT_NE(runCommand(kKvreg + " frobnicate 2>/dev/null").status, 0);
  EXPECT_EQ(runCommand(kKvreg + " --help >/dev/null").status, 0);
}

}  // namespace
}  // namespace kv
