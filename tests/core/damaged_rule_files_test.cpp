// Unattended scans over rule files that cannot be read whole: the program's
// own packed rule file, damaged the ways a disk or a hand damages it. The
// run names the file and the reason, never calls the system clean, and
// changes nothing but its data folder.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/ini_file.h"
#include "core/exit_codes.h"
#include "file_text.h"
#include "program_runs.h"
#include "rules/include_file.h"
#include "rules/rule_file_writer.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;
using test::fileText;
using test::runCommand;
using test::contains;
using test::kProgramDir;
using test::quoted;

// Uses remove_all first, so a folder or named pipe left by an earlier case is replaced by a
// regular file holding exactly these bytes.
void writeBytes(const fs::path& file, const std::string& bytes) {
  fs::remove_all(file);
  std::ofstream(file, std::ios::binary) << bytes;
}

// Works on its own copy and XORs the lowest bit of one byte, so the result differs from the input
// at exactly that index; at() throws if the index is past the end.
std::string flipped(std::string bytes, std::size_t at) {
  bytes.at(at) = static_cast<char>(bytes[at] ^ 0x01);
  return bytes;
}

// Reads an unsigned little-endian length from bytes 3 to 10, adds delta and writes it back in the
// same order. A negative delta wraps through the unsigned cast, so -1 subtracts one. Example: a
// stored 500 with delta 1 becomes 501, and every other byte stays as it was.
std::string withLengthDelta(std::string bytes, int delta) {
  std::uint64_t length = 0;
  for (int i = 0; i < 8; ++i) length |= std::uint64_t{static_cast<std::uint8_t>(bytes[3 + i])} << (8 * i);
  length += static_cast<std::uint64_t>(static_cast<std::int64_t>(delta));
  for (int i = 0; i < 8; ++i) bytes[3 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return bytes;
}

// Lines of the program's own failures; warnings stand apart.
long failureLines(const std::string& err) {
  // Counts a first line that starts with the prefix, plus each later line that starts with it
  // after a newline. Other lines, such as warnings, are not counted. Example: "tarvexkv:
  // a\nwarning: b\ntarvexkv: c" gives 2.
  long lines = err.starts_with("tarvexkv: ") ? 1 : 0;
  for (std::size_t at = err.find("\ntarvexkv: "); at != std::string::npos; at = err.find("\ntarvexkv: ", at + 1)) ++lines;
  return lines;
}

// Exit status, standard output, and the standard error text read back from its file.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

class DamagedRuleFilesTest : public ::testing::Test {
 protected:
  // Gives each test its own program copy and target copy. It keeps the shipped main rule file's
  // bytes in shipped_, both to damage them and to restore them. It then runs once with no
  // arguments, so that every later run is an ordinary start.
  DamagedRuleFilesTest() {
    fs::copy(kProgramDir, program(), fs::copy_options::recursive);
    fs::copy(kProgramDir / "Demo", target(), fs::copy_options::recursive);
    shipped_ = fileText(mainRuleFile());
    // Created before the first run, because run points XDG_RUNTIME_DIR at it.
    fs::create_directories(dir_.path() / "runtime");
    // The very first start of an account only sets up.
    const RunResult first = run("");
    EXPECT_EQ(first.status, 0) << first.err;
  }

  fs::path program() const { return dir_.path() / "program"; }
  fs::path target() const { return dir_.path() / "target"; }
  fs::path data() const { return dir_.path() / "data"; }
  fs::path mainRuleFile() const { return program() / "Includes" / "Tarvexs.tvi"; }

  // Points the XDG runtime, config and data homes into the temp folder. Standard error goes to a
  // file, which is read and deleted after each run, so no run sees an earlier run's text.
  RunResult run(const std::string& args) const {
    const fs::path errFile = dir_.path() / "stderr.txt";
    const auto r = runCommand("XDG_RUNTIME_DIR=" + quoted(dir_.path() / "runtime") + " XDG_CONFIG_HOME=" +
                              quoted(dir_.path() / "config") + " XDG_DATA_HOME=" + quoted(dir_.path() / "share") +
                              " " + quoted(program() / "tarvexkv") + " --target=" + quoted(target()) +
                              " --data=" + quoted(data()) + " /taskbarhide " + args + " 2>" + quoted(errFile));
    RunResult result{r.status, r.out, fileText(errFile)};
    fs::remove(errFile);
    return result;
  }
  // An unattended check that writes the results XML and closes; these switches follow
  // /taskbarhide.
  RunResult scan() const { return run("/autocheck /createresultsxml /autoclose"); }

  // What lies outside the data folder: the target, the program folder (its
  // large executables by name only) and the host folders a run writes to.
  test::TreeSnapshot outsideData() const {
    // Listed folders are recorded entry by entry as snapshotTree reports them, keyed under the
    // folder's name. Top-level entries of the program folder and of the temp root are recorded by
    // name only, since operator[] inserts a default value. So an added or removed top-level file
    // shows up, but executables' contents are never compared.
    test::TreeSnapshot tree;
    for (const char* part : {"target", "program/Includes", "program/Demo", "share", "config", "runtime"})
      for (const auto& [path, what] : test::snapshotTree(dir_.path() / part)) tree[std::string(part) + "/" + path] = what;
    for (const auto& entry : fs::directory_iterator(program())) tree["program/" + entry.path().filename().string()];
    for (const auto& entry : fs::directory_iterator(dir_.path())) tree[entry.path().filename().string()];
    return tree;
  }

  // The shipped rule text, packed again by the project's writer.
  std::vector<std::string> shippedLines() const { return rules::readRuleFileLines(mainRuleFile()); }

  test::TempDir dir_;
  std::string shipped_;
};

TEST_F(DamagedRuleFilesTest, ADamagedMainRuleFileRefusesTheScan) {
  // The assertion makes sure the plain packing carries the checksum line text that the last byte
  // case builds on.
  const std::string plain = rules::packRuleFile(shippedLines(), rules::PackForm::Plain);
  ASSERT_TRUE(contains(plain, "// checksum: A"));
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> damage;
    std::string reason;
  };
  // Turns fixed bytes into a damage action; content is captured by value, so each case keeps its
  // own bytes.
  const auto bytes = [](std::string content) { return [content](const fs::path& file) { writeBytes(file, content); }; };
  const std::vector<Case> cases = {
      {"flipped byte", bytes(flipped(shipped_, shipped_.size() / 2)), "does not decipher"},
      {"declared length one short", bytes(withLengthDelta(shipped_, -1)), "bytes of text but holds"},
      {"declared length one over", bytes(withLengthDelta(shipped_, 1)), "bytes of text but holds"},
      {"cut short", bytes(shipped_.substr(0, shipped_.size() - 100)), "damaged or cut short"},
      {"mark damaged", bytes(flipped(shipped_, 1)), "holds no text in line 1"},
      {"plain text that begins with the mark", bytes("TVI rules\r\n" + plain), "plain text beginning with \"TVI\""},
      {"folder", [](const fs::path& file) { fs::create_directory(file); }, "is a folder, not a file"},
      {"named pipe", [](const fs::path& file) { ::mkfifo(file.c_str(), 0600); }, "is a named pipe, not a file"},
  };
  // Overwritten with "<stale/>" before every case, so the check below can see whether a refused
  // scan removed it.
  const fs::path xml = program() / "results.xml";
  for (const Case& c : cases) {
    fs::remove(mainRuleFile());
    c.damage(mainRuleFile());
    writeBytes(xml, "<stale/>");
    // Taken after the damage and the stale results file, so only changes made by the scan itself
    // are compared.
    const test::TreeSnapshot before = outsideData();
    const RunResult r = scan();
    EXPECT_EQ(r.status, kExitScanRefused) << c.name << "\n" << r.err;
    EXPECT_TRUE(contains(r.err, "tarvexkv: no scan: the main rule file " + mainRuleFile().string() + " "))
        << c.name << "\n" << r.err;
    EXPECT_TRUE(contains(r.err, c.reason)) << c.name << "\n" << r.err;
    // Exactly one failure line: the refusal, with no second failure message alongside it.
    EXPECT_EQ(failureLines(r.err), 1) << c.name << "\n" << r.err;
    // A refused scan must print no problem count at all, not even zero.
    EXPECT_FALSE(contains(r.out, "problems found")) << c.name << "\n" << r.out;
    // Only the stale results file is gone: a refused scan leaves none.
    test::TreeSnapshot expected = before;
    expected.erase("program/results.xml");
    // After erasing results.xml from the expectation, no path outside the data folder may differ.
    EXPECT_EQ(test::treeChanges(expected, outsideData()), std::vector<std::string>{}) << c.name;
    fs::remove_all(mainRuleFile());
  }
  // Restoring the shipped bytes must give a clean scan again, so no damaged case left anything
  // behind that blocks later scans.
  writeBytes(mainRuleFile(), shipped_);
  EXPECT_EQ(scan().status, kExitClean) << "the shipped rule file is read again";
}

// Another rule file that cannot be read is a warning: the scan runs on the
// others, but a group that found nothing is not called clear.
TEST_F(DamagedRuleFilesTest, ADamagedOtherRuleFileLeavesTheScanIncomplete) {
  // The main rule file becomes a checksummed file with one group, whose single rule names a vendor
  // key meant to be absent, so the main file reads fine and finds nothing.
  const std::vector<std::string> nothingToFind = rules::withChecksumHeader(
      {"// info: rules that find nothing here", "", ":: Absent|Not on the demo",
       "RegyKey:<$REG_SETTINGS>,HKEY_LOCAL_MACHINE,\\SOFTWARE,AbsentVendor"});
  writeBytes(mainRuleFile(), rules::packRuleFile(nothingToFind, rules::PackForm::Enciphered));
  const fs::path extra = program() / "Includes" / "Extra.tvi";
  const std::string packed = rules::packRuleFile(shippedLines(), rules::PackForm::Enciphered);
  // Same damage as the first case's flipped byte, applied to an enciphered packing, so this file
  // fails to decipher.
  writeBytes(extra, flipped(packed, packed.size() / 2));
  // Switches on the check log so the warning can also be looked for under data/Logs.
  config::IniFile settings = config::loadIniFile(data() / "Configuration.ini");
  settings.write("Logfile", "WriteCheckLog", "1");
  config::saveIniFile(data() / "Configuration.ini", settings);
  const test::TreeSnapshot before = outsideData();

  const RunResult r = scan();
  // The run still exits clean; the unread file shows only in the summary, the warning, the XML and
  // the log.
  EXPECT_EQ(r.status, kExitClean) << r.err;
  EXPECT_TRUE(contains(r.out, "0 problems found (incomplete: 1 rule file could not be read)\n")) << r.out;
  const std::string warning = "warning: Rule file not read: " + extra.string() + " does not decipher";
  EXPECT_TRUE(contains(r.err, warning)) << r.err;

  const fs::path xml = program() / "results.xml";
  const std::string results = fileText(xml);
  EXPECT_TRUE(contains(results, "<product>Rule file not read</product>")) << results;
  EXPECT_TRUE(contains(results, "error=\"TRUE\"")) << results;
  EXPECT_FALSE(contains(results, "No spyware was found")) << results;
  std::string checkLog;
  // Joins every .log file, because the test does not fix the check log's name.
  for (const auto& entry : fs::directory_iterator(data() / "Logs"))
    if (entry.path().extension() == ".log") checkLog += fileText(entry.path());
  EXPECT_TRUE(contains(checkLog, "Rule file not read: " + extra.string() + " does not decipher")) << checkLog;

  // results.xml is rewritten by this scan, so it is erased from both snapshots; everything else
  // outside data must be unchanged.
  test::TreeSnapshot expected = before;
  expected.erase("program/results.xml");
  test::TreeSnapshot after = outsideData();
  after.erase("program/results.xml");
  EXPECT_EQ(test::treeChanges(expected, after), std::vector<std::string>{});

  // The same scan without the damaged file calls the system clear.
  fs::remove(extra);
  const RunResult clean = scan();
  EXPECT_TRUE(contains(clean.out, "0 problems found\n")) << clean.out;
  EXPECT_TRUE(contains(fileText(xml), "No spyware was found"));
}

}  // namespace
}  // namespace kv::core
