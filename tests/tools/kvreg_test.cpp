// kvreg as a technician runs it: against real hives from real machines, a
// damaged hive, and a round trip of every value type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/target_lock.h"
#include "platform/reg_text.h"
#include "platform/text_codec.h"
#include "support/built_installations.h"
#include "support/real_fixtures.h"
#include "support/reg_canonical.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using namespace std::literals;
using test::runCommand;

// Every test runs this program through the shell, so each path placed in a command goes through
// quoted().
const std::string kKvreg = std::string(KV_PROGRAM_DIR) + "/kvreg";

std::vector<std::uint8_t> fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Single quotes keep spaces and backslashes in a path from being split or interpreted by the
// shell.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// What kvreg exports of a hive, in the canonical form.
std::vector<std::string> ourExport(const fs::path& hive, const fs::path& work, bool regedit4 = false) {
  // The export is written into the work folder and named after the hive; for example, a hive file
  // SYSTEM gives work/SYSTEM.reg.
  const fs::path out = work / (hive.filename().string() + ".reg");
  // The " 2>&1" folds kvreg's error text into r.out, so a failed status is shown with its message.
  // "--regedit4" is added only when asked, and the spaces around both choices keep the arguments
  // apart.
  const auto r = runCommand(kKvreg + " export --data=" + quoted(work / "data") + " --hive=" + quoted(hive) +
                            (regedit4 ? " --regedit4 " : " ") + quoted(out) + " 2>&1");
  // EXPECT rather than ASSERT, because ASSERT cannot return from a function that returns a value;
  // the file below is read whatever the status.
  EXPECT_EQ(r.status, 0) << r.out;
  // kvreg's own text is parsed back into the canonical form that hivexExport also produces, so the
  // two results compare with ==.
  return test::canonicalFromOperations(platform::parseRegText(fileBytes(out)), "HIVE");
}

std::vector<std::string> hivexExport(const fs::path& hive) {
  // In the C++ literal "'\\'", the shell sees one backslash in single quotes, the root key that
  // hivexregedit exports from.
  const auto r = runCommand("hivexregedit --export " + quoted(hive) + " '\\'");
  EXPECT_EQ(r.status, 0);
  return test::canonicalFromHivexregedit(r.out);
}

// Each hive is read both ways. The size bound keeps two empty or near-empty results from passing
// as equal. The byte comparison shows that an export leaves the hive untouched.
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
  // The import file is well formed, so a failure of the import can only come from the damaged
  // hive.
  std::ofstream(dir.path() / "in.reg") << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\HIVE\\X]\r\n\"a\"=\"b\"\r\n";
  const std::string data = " --data=" + quoted(dir.path() / "data");
  for (const std::string& args : {"export --hive=" + quoted(hive) + " " + quoted(dir.path() / "out.reg"),
                                  "import --hive=" + quoted(hive) + " " + quoted(dir.path() / "in.reg")}) {
    SCOPED_TRACE(args);
    // Written in this order, stderr first goes to the captured pipe and only then is stdout
    // discarded, so r.out holds the error text alone.
    const auto r = runCommand(kKvreg + data + " " + args + " 2>&1 >/dev/null");
    EXPECT_NE(r.status, 0);
    // Exactly one newline means a single error line, however the reading failed.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    // rfind(x, 0) looks for x only at position 0, so it acts as a starts-with test.
    EXPECT_EQ(r.out.rfind("kvreg: ", 0), 0u) << r.out;
  }
  EXPECT_EQ(fileBytes(hive), before);
  // The failed export must not leave even a partial output file behind.
  EXPECT_FALSE(fs::exists(dir.path() / "out.reg"));
}

TEST(Kvreg, EveryValueTypeRoundTripsThroughANewHive) {
  test::TempDir dir;
  const fs::path source = fs::path(KV_TEST_DATA) / "reg" / "every-type.reg";
  const fs::path hive = dir.path() / "new.hive";
  const std::string data = " --data=" + quoted(dir.path() / "data");
  // ASSERT here, because without the hive or the import the comparisons below would say nothing.
  ASSERT_EQ(runCommand(kKvreg + " new-hive " + quoted(hive)).status, 0);
  ASSERT_EQ(runCommand(kKvreg + data + " import --hive=" + quoted(hive) + " " + quoted(source)).status, 0);

  // The expected lines come from parsing the source file itself, so a value added to
  // every-type.reg is checked with no change here.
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
  // The import file below is valid text, so its failure must come from the key outside the hive.
  // The whole file is refused, not applied in part.
  const auto before = fileBytes(hive);
  // The second key lies outside the hive: nothing of the file may be applied.
  std::ofstream(dir.path() / "in.reg") << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\HIVE\\Good]\r\n\"a\"=\"b\"\r\n\r\n"
                                          "[HKEY_CURRENT_USER\\Elsewhere]\r\n\"c\"=\"d\"\r\n";
  const auto r = runCommand(kKvreg + data + " import --hive=" + quoted(hive) + " " + quoted(dir.path() / "in.reg") + " 2>&1");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(fileBytes(hive), before);
  // new-hive on a file that already exists must fail.
  EXPECT_NE(runCommand(kKvreg + " new-hive " + quoted(hive) + " 2>/dev/null").status, 0);  // never overwrites
  // An unknown subcommand fails, while --help succeeds.
  EXPECT_NE(runCommand(kKvreg + " frobnicate 2>/dev/null").status, 0);
  EXPECT_EQ(runCommand(kKvreg + " --help >/dev/null").status, 0);
}


// Copies each char into one byte. A "..."s argument keeps embedded NUL bytes, which a plain
// literal passed as const char* would end at.
std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Binary mode writes CRLF pairs and leading marker bytes exactly as given.
void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A .reg file with one line that does not read, after one that does.
struct BadImport {
  // Also names each test instance and is all that PrintTo shows.
  const char* label;
  std::vector<std::uint8_t> file;
  std::string message;  // after "kvreg: INFILE: "
};

// gtest calls PrintTo to show a parameter, so failure output shows the label instead of the byte
// vector.
void PrintTo(const BadImport& row, std::ostream* out) { *out << row.label; }

class KvregBadImport : public ::testing::TestWithParam<BadImport> {};

TEST_P(KvregBadImport, FailsWithTheLineAndChangesNothing) {
  test::TempDir dir;
  const fs::path hive = dir.path() / "h";
  const fs::path in = dir.path() / "in.reg";
  ASSERT_EQ(runCommand(kKvreg + " new-hive " + quoted(hive)).status, 0);
  const auto before = fileBytes(hive);
  writeBytes(in, GetParam().file);
  const auto r = runCommand(kKvreg + " --data=" + quoted(dir.path() / "data") + " import --hive=" + quoted(hive) + " " +
                            quoted(in) + " 2>&1 >/dev/null");
  // The status must be exactly 1, not just nonzero.
  EXPECT_EQ(r.status, 1);
  // All of stderr must be this one line: the prefix, the input path, then the row's message.
  EXPECT_EQ(r.out, "kvreg: " + in.string() + ": " + GetParam().message + "\n");
  EXPECT_EQ(fileBytes(hive), before);
}

const std::string kKeyA = "[HKEY_LOCAL_MACHINE\\HIVE\\A]\r\n\"ok\"=dword:1\r\n";

// The last argument names each instance after its row, for example
// Table/KvregBadImport.FailsWithTheLineAndChangesNothing/malformed_data.
INSTANTIATE_TEST_SUITE_P(
    Table, KvregBadImport,
    ::testing::Values(
        BadImport{"value_outside_a_key", bytesOf("REGEDIT4\r\n\r\n\"v\"=\"x\"\r\n" + kKeyA),
                  "registry text line 3: a value line outside any key"},
        BadImport{"malformed_data", bytesOf("REGEDIT4\r\n" + kKeyA + "\"b\"=hex:01,0G\r\n"),
                  "registry text line 4: the data of \"b\" cannot be read"},
        BadImport{"unknown_data_form", bytesOf("REGEDIT4\r\n" + kKeyA + "\"q\"=qword:1\r\n"),
                  "registry text line 4: the data of \"q\" cannot be read"},
        BadImport{"continued_line_cut_short", bytesOf("REGEDIT4\r\n" + kKeyA + "\"b\"=hex:01,\\\r\n\r\n"),
                  "registry text line 4: the continued line is cut short"},
        BadImport{"key_line_cut_short", bytesOf("REGEDIT4\r\n" + kKeyA + "[HKEY_LOCAL_MACHINE\\HIVE\\B\r\n"),
                  "registry text line 4: the key line has no closing \"]\""},
        BadImport{"nul_in_value_name", bytesOf("REGEDIT4\r\n" + kKeyA + "\"a\0b\"=\"x\"\r\n"s),
                  "registry text line 4: a NUL character in the value name"},
        BadImport{"nul_in_key_name",
                  [] {
                    // The file starts with these two raw bytes, followed by the text converted to
                    // UTF-16LE.
                    auto file = bytesOf("\xFF\xFE");
                    const auto text = platform::utf8ToUtf16LeBytes(
                        "Windows Registry Editor Version 5.00\r\n" + kKeyA + "[HKEY_LOCAL_MACHINE\\HIVE\\B\0C]\r\n"s);
                    file.insert(file.end(), text.begin(), text.end());
                    return file;
                  }(),
                  "registry text line 4: a NUL character in the key name"}),
    [](const auto& row) { return std::string(row.param.label); });

// Version 5 text as an editor saves it: UTF-8, with or without a byte-order
// mark; hivex's own tool reads back what was meant.
TEST(Kvreg, ImportsVersion5TextSavedAsUtf8) {
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\HIVE]\r\n\r\n[HKEY_LOCAL_MACHINE\\HIVE\\Utf8]\r\n"
      "\"\xD0\x9F\"=\"\xE4\xB8\xAD\"\r\n";
  // Two passes: the same text bare, then with the UTF-8 byte-order mark in front. Both must import
  // the same.
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(mark.empty() ? "without a mark" : "with a mark");
    test::TempDir dir;
    const fs::path hive = dir.path() / "h";
    ASSERT_EQ(runCommand(kKvreg + " new-hive " + quoted(hive)).status, 0);
    writeBytes(dir.path() / "in.reg", bytesOf(mark + text));
    const auto r = runCommand(kKvreg + " --data=" + quoted(dir.path() / "data") + " import --hive=" + quoted(hive) + " " +
                              quoted(dir.path() / "in.reg") + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    // The expected lines are parsed from the text without the mark, so the mark must not end up in
    // any name.
    EXPECT_EQ(hivexExport(hive), test::canonicalFromOperations(platform::parseRegText(bytesOf(text)), "HIVE"));
  }
}

// While another run writes the same hive, an import stops at once, names
// both, and writes nothing; once that run is over it goes through.
TEST(Kvreg, ImportStopsWhileAnotherRunHoldsTheTarget) {
  test::TempDir dir;
  const fs::path hive = dir.path() / "h";
  ASSERT_EQ(runCommand(kKvreg + " new-hive " + quoted(hive)).status, 0);
  writeBytes(dir.path() / "in.reg", bytesOf("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\HIVE\\A]\r\n\"v\"=\"x\"\r\n"));
  // The assignment gives the child the temp folder as its runtime folder, the same one the lock
  // below is made under.
  const std::string import = "XDG_RUNTIME_DIR=" + quoted(dir.path()) + " " + kKvreg + " --data=" +
                             quoted(dir.path() / "data") + " import --hive=" + quoted(hive) + " " +
                             quoted(dir.path() / "in.reg") + " 2>&1";
  const auto before = fileBytes(hive);
  ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  {
    // The lock is made while the variable points at the temp folder. The variable is cleared right
    // after, while the child still gets that folder through its own command. The lock is held
    // until the block ends.
    const core::TargetLock first(hive, "tarvexkv");
    ::unsetenv("XDG_RUNTIME_DIR");
    const auto second = runCommand(import);
    EXPECT_EQ(second.status, 1);
    // Only the start is compared, because the process number that follows changes from run to run.
    EXPECT_EQ(second.out.rfind("kvreg: target " + hive.string() + " is in use by tarvexkv (process ", 0), 0u)
        << second.out;
    EXPECT_EQ(fileBytes(hive), before);
  }
  // Leaving the block destroyed the lock, so the same command now goes through and changes the
  // hive.
  const auto after = runCommand(import);
  EXPECT_EQ(after.status, 0) << after.out;
  EXPECT_NE(fileBytes(hive), before);
}

// A profile folder that is a link out of the installation: its hive is not
// there for kvreg, and nothing behind the link changes, whatever is imported.
TEST(Kvreg, LinkedProfileIsNeitherReadNorWritten) {
  test::TempDir dir;
  const fs::path drive = dir.path() / "C";
  test::copyBuiltInstallation(test::imageDescription("win7x64"), drive);
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(outside);
  // Bob's profile is moved outside the drive and replaced by a directory link. The path still
  // resolves, but it leads out of the installation.
  fs::rename(drive / "Users/Bob", outside / "Bob");
  fs::create_directory_symlink(outside / "Bob", drive / "Users/Bob");
  // This snapshot is compared at the end to show that nothing behind the link changed.
  const test::TreeSnapshot before = test::snapshotTree(outside);
  writeBytes(dir.path() / "in.reg", bytesOf("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kv]\r\n\"v\"=\"x\"\r\n"));
  const std::string kvreg = kKvreg + " --data=" + quoted(dir.path() / "data") + " ";

  const auto asBob = runCommand(kvreg + "import --target=" + quoted(drive) + " --user=Bob " +
                                quoted(dir.path() / "in.reg") + " 2>&1");
  // Importing as Bob is refused with exit status 1 and the exact message below.
  EXPECT_EQ(asBob.status, 1);
  EXPECT_EQ(asBob.out, "kvreg: no user profile \"Bob\" with a hive in the target\n");
  const auto bobsKey = runCommand(kvreg + "export --target=" + quoted(drive) +
                                  " 'HKEY_USERS\\S-1-5-21-1111111111-2222222222-3333333333-1002' - 2>&1");
  EXPECT_EQ(bobsKey.status, 1);
  EXPECT_EQ(bobsKey.out.rfind("kvreg: no such key: ", 0), 0u) << bobsKey.out;
  // Without --user the import succeeds, yet the tree behind the link still shows no change.
  const auto asCurrent = runCommand(kvreg + "import --target=" + quoted(drive) + " " + quoted(dir.path() / "in.reg") + " 2>&1");
  EXPECT_EQ(asCurrent.status, 0) << asCurrent.out;
  EXPECT_EQ(test::treeChanges(before, test::snapshotTree(outside)), std::vector<std::string>{});
}

}  // namespace
}  // namespace kv
