// The rule-file writer as a program: what it writes the loader reads back,
// and "check" prints one row per rule.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "rules/include_file.h"
#include "rules/rule_line.h"
#include "rules/text_lines.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {

// The built program is looked up in the folder the build passes in as KV_PROGRAM_DIR.
const std::filesystem::path kTool = std::filesystem::path(KV_PROGRAM_DIR) / "kvrules";

class KvrulesTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test runs the real executable, so the suite is skipped instead of failed when it has
    // not been built.
    if (!std::filesystem::exists(kTool)) GTEST_SKIP() << "kvrules is not built";
  }
  std::filesystem::path writeText(const std::string& name, const std::vector<std::string>& lines) {
    const auto path = dir.path() / name;
    // joinTextLines turns the lines into the plain input text the tool packs.
    std::ofstream(path, std::ios::binary) << joinTextLines(lines);
    return path;
  }
  test::CommandResult run(const std::string& arguments) {
    // The program path is single-quoted for the shell, and stderr is merged into the captured
    // output, so error messages are checked in the same string.
    return test::runCommand("'" + kTool.string() + "' " + arguments + " 2>&1");
  }
  // Paths come from a temporary folder and are quoted so that blanks in them survive the shell.
  static std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
  test::TempDir dir;
};

// A header, an empty line, a product line and two rules. The quoted field with a blank checks that
// quoting survives every form.
const std::vector<std::string> kText = {"// count: 2", "", ":: Bad|Details", "File:t,\"a b.exe\"",
                                        "RegyKey:t,HKEY_LOCAL_MACHINE,Software,Bad"};

TEST_F(KvrulesTool, PacksEveryFormSoThatTheLoaderReadsItBack) {
  const auto in = writeText("in.txt", kText);
  for (std::string form : {"plain", "scrambled", "lines", "enciphered"}) {
    const auto out = dir.path() / (form + ".tvi");
    ASSERT_EQ(run("pack --form=" + form + " " + quoted(in) + " " + quoted(out)).status, 0) << form;
    std::vector<std::string> lines;
    TIncludeFile().LoadLines(out, lines);
    // Lines loaded from a packed file may carry encoding prefixes, and stripping them must give
    // back the input text exactly.
    for (auto& line : lines) line = stripEncodingPrefixes(line);
    EXPECT_EQ(lines, kText) << form;
  }
}

TEST_F(KvrulesTool, PacksAndDumpsListFiles) {
  const auto in = writeText("in.txt", {"bad.example", "worse.example"});
  const auto out = dir.path() / "Domains.tvs";
  ASSERT_EQ(run("pack-list " + quoted(in) + " " + quoted(out)).status, 0);
  const auto dump = run("dump " + quoted(out));
  EXPECT_EQ(dump.status, 0);
  // dump prints each list entry on its own line, ending in a newline.
  EXPECT_EQ(dump.out, "bad.example\nworse.example\n");
}

TEST_F(KvrulesTool, ChecksRulesAndFailsOnUnknownKinds) {
  const auto good = writeText("good.tvi", {":: P", "0x0000ABCD:File:t,\"a b.exe\",build>=20100101"});
  const auto result = run("check " + quoted(good));
  EXPECT_EQ(result.status, 0);
  // check prints one tab-separated row per rule. The id appears without its "0x" and the row ends
  // in a tab.
  EXPECT_EQ(result.out, "0000ABCD\tP\tInvalidBuild\tt\ta b.exe\t\n");

  const auto bad = writeText("bad.tvi", {":: P", "0x0000ABCD:WinFile:tag,x.exe"});
  const auto failed = run("check " + quoted(bad));
  // WinFile is a known kind without an evaluator, so check exits with 1. Its message names the
  // file, product, tag and id.
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.out.find(bad.string() + " | P (tag) [$0000ABCD]"), std::string::npos) << failed.out;
}

// A file packed by the tool itself, then damaged: both readers fail with
// one line naming it, where they used to print fewer rules or none.
TEST_F(KvrulesTool, DumpAndCheckFailOnFilesThatCannotBeReadWhole) {
  const auto in = writeText("in.txt", kText);
  const auto packed = dir.path() / "packed.tvi";
  // The file is enciphered and carries a checksum, so both kinds of damage below can be detected.
  ASSERT_EQ(run("pack --form=enciphered --checksum " + quoted(in) + " " + quoted(packed)).status, 0);
  std::string bytes;
  {
    std::ifstream file(packed, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), {});
  }
  const auto damaged = dir.path() / "damaged.tvi";
  // Flipping the low bit of the last byte keeps the length the same but breaks deciphering.
  std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() - 1) + char(bytes.back() ^ 0x01);
  const auto shorter = dir.path() / "shorter.tvi";
  // This copy keeps the flipped byte restored but alters an early byte; both commands must reject
  // it with the "but holds" message.
  bytes[3] = static_cast<char>(bytes[3] - 1);
  std::ofstream(shorter, std::ios::binary) << bytes;
  const auto folder = dir.path() / "folder.tvi";
  std::filesystem::create_directory(folder);
  const auto pipe = dir.path() / "pipe.tvi";
  // A named pipe cannot be read as a whole file, so both commands must reject it by its type.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::filesystem::path file;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {damaged, "does not decipher"},
      {shorter, "but holds"},
      {folder, "is a folder"},
      {pipe, "is a named pipe"},
  };
  for (const Case& c : cases)
    for (const char* command : {"dump ", "check "}) {
      const auto result = run(command + quoted(c.file));
      EXPECT_EQ(result.status, 1) << command << c.file;
      // The only newline is the last character, so each failure is reported on exactly one line.
      EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << command << c.file << ": " << result.out;
      EXPECT_TRUE(result.out.starts_with("kvrules: " + c.file.string() + " ")) << result.out;
      EXPECT_NE(result.out.find(c.reason), std::string::npos) << result.out;
    }
}

TEST_F(KvrulesTool, RejectsWrongCommandLines) {
  EXPECT_EQ(run("--help").status, 0);
  // Command-line errors exit with 2, while a file that cannot be read exits with 1.
  EXPECT_EQ(run("").status, 2);
  EXPECT_EQ(run("pack in out").status, 2);
  EXPECT_EQ(run("pack --form=zipped in out").status, 2);
  EXPECT_EQ(run("dump " + quoted(dir.path() / "missing.tvi")).status, 1);
}

}  // namespace
}  // namespace kv::rules
