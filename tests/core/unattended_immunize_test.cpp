// Immunization from the command line on a copy of the demo installation:
// after the scan and the fix, as the unattended sequence orders them; a
// second run finds everything protected, and the undo takes it all back.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exit_codes.h"
#include "file_text.h"
#include "program_runs.h"
#include "rules/list_file.h"
#include "support/real_fixtures.h"
#include "support/reg_canonical.h"
#include "support/temp_dir.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;
using test::contains;
using test::fileText;
using test::kProgramDir;
using test::quoted;
using test::runCommand;

class UnattendedImmunizeTest : public ::testing::Test {
 protected:
  UnattendedImmunizeTest() {
    // The whole program folder is copied so the lists written below replace those in this copy
    // only, and the program runs from there.
    fs::copy(kProgramDir, program(), fs::copy_options::recursive);
    // The demo installation becomes the target, so the hive and hosts file that the runs change
    // are copies that the test's directory holds.
    fs::copy(kProgramDir / "Demo", target(), fs::copy_options::recursive);
    // Short lists keep the run quick; the shipped ones hold thousands.
    writeList("Domains.tvs", "ads.tracker.example.com=Ads\r\nnews.bbc.co.uk=News\r\nwww.bank.example=Phish\r\n"
                             "10.0.0.9=Ads\r\n");
    writeList("Cookies.tvs", "tracker.example=Tracker\r\n");
    // Unlike the other two lists, this one is written as a bracketed section with key lines under
    // it.
    writeList("CLSIDs.tvs", "[{ABCDEF00-0000-0000-0000-000000000001}]\r\nDescription=Dialer\r\n"
                            "Category=CodeStoreDB\r\nConfirmed=X\r\n");
    // The constructor already runs the program once with no extra switches, and that run must exit
    // 0 before any test body starts.
    const auto first = runCommand(command(""));
    EXPECT_EQ(first.status, 0) << first.out;
  }

  void writeList(const char* name, const std::string& text) const {
    // Binary mode with truncation writes the encoded bytes exactly as given and replaces the
    // copied list completely.
    std::ofstream(program() / "Includes" / name, std::ios::binary | std::ios::trunc) << rules::encodeListFile(text);
  }
  // These paths and the ones below all sit under dir_, so each test's files live in its own
  // temporary directory.
  fs::path program() const { return dir_.path() / "program"; }
  fs::path target() const { return dir_.path() / "target"; }
  fs::path data() const { return dir_.path() / "data"; }
  fs::path software() const { return target() / "Windows/System32/config/SOFTWARE"; }
  fs::path hosts() const { return target() / "Windows/System32/drivers/etc/hosts"; }

  std::string command(const std::string& args) const {
    // The XDG variables point into the temporary directory, so the program's runtime, config and
    // data files land there. The args are appended unquoted after /taskbarhide, so a caller can
    // pass several switches separated by spaces. 2>&1 merges warnings into out, where the tests
    // look for them.
    return "XDG_RUNTIME_DIR=" + quoted(dir_.path()) + " XDG_CONFIG_HOME=" + quoted(dir_.path() / "config") +
           " XDG_DATA_HOME=" + quoted(dir_.path() / "share") + " " + quoted(program() / "tarvexkv") +
           " --target=" + quoted(target()) + " --data=" + quoted(data()) + " /taskbarhide " + args + " 2>&1";
  }
  test::CommandResult run(const std::string& args) const { return runCommand(command(args)); }

  // The values of the SOFTWARE hive as an independent reader sees them.
  std::vector<std::string> softwareValues() const {
    // hivexregedit reads the hive file without the program's own code, and the quoted backslash
    // exports from the root key.
    const auto exported = runCommand("hivexregedit --export " + quoted(software()) + " '\\'");
    EXPECT_EQ(exported.status, 0);
    auto lines = kv::test::canonicalFromHivexregedit(exported.out);
    // Dropping lines without a tab keeps only value lines, so an empty key left behind cannot make
    // the final comparison fail.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find('\t') == std::string::npos; }),
                lines.end());
    return lines;
  }

  test::TempDir dir_;
};

TEST_F(UnattendedImmunizeTest, ImmunizesAfterTheFixCountsAgainAndUndoes) {
  // A fix-only run comes first, so `before` records the hive after fixing but before any
  // immunization, and the undo check compares against that state.
  const auto fixed = run("/autocheck /autofix /autoclose");
  ASSERT_EQ(fixed.status, kExitClean) << fixed.out;
  const std::vector<std::string> before = softwareValues();

  // The output tables have tab-separated columns: unprotected, protected, total.
  const auto immunized = run("/autocheck /autofix /autoimmunize /autoclose");
  ASSERT_EQ(immunized.status, kExitClean) << immunized.out;
  EXPECT_TRUE(contains(immunized.out, "Profile\tUnprotected\tProtected\tTotal\n")) << immunized.out;
  // The Domains list has four lines, yet this row and the Hosts row both expect a total of 3; 0
  // unprotected means every counted entry was written.
  EXPECT_TRUE(contains(immunized.out, "Internet Explorer (64 bit): \\SOFTWARE (Domains)\t0\t3\t3\n"))
      << immunized.out;
  EXPECT_TRUE(contains(immunized.out, "Windows: Global (Hosts)\t0\t3\t3\n")) << immunized.out;
  EXPECT_TRUE(contains(immunized.out, "Unprotected: 0\n")) << immunized.out;
  // No row names a failure.
  EXPECT_FALSE(contains(immunized.out, "warning: Internet Explorer")) << immunized.out;
  EXPECT_FALSE(contains(immunized.out, "warning: Windows")) << immunized.out;
  const std::string hostsText = fileText(hosts());
  // The hosts entry is tab-separated and ends in CRLF.
  EXPECT_TRUE(contains(hostsText, "127.0.0.1\twww.bank.example\r\n")) << hostsText;

  const auto again = run("/immunizecheck");
  ASSERT_EQ(again.status, kExitClean) << again.out;
  // /immunizecheck only counts; across all rows, all 21 entries are protected.
  EXPECT_TRUE(contains(again.out, "Unprotected: 0\nProtected: 21\nTotal: 21\n")) << again.out;

  const auto undone = run("/deimmunize");
  ASSERT_EQ(undone.status, kExitClean) << undone.out;
  // The same 21 entries are counted after the undo, now all unprotected.
  EXPECT_TRUE(contains(undone.out, "Unprotected: 21\nProtected: 0\nTotal: 21\n")) << undone.out;
  // Every value is as before; only the emptied keys the immunization made
  // stay behind.
  EXPECT_EQ(softwareValues(), before);
  EXPECT_FALSE(contains(fileText(hosts()), "www.bank.example")) << fileText(hosts());
}

TEST_F(UnattendedImmunizeTest, AnUncheckedRowIsCountedButNotChanged) {
  // The check marks the Immunize page keeps: this row is switched off.
  fs::create_directories(data());
  // The fixture's constructor has already run the program once, so this file is written between
  // that run and the test's own. Its key "WindowsGlobal (Hosts)" differs from the row label
  // "Windows: Global (Hosts)" shown in the output.
  std::ofstream(data() / "Immunization.ini", std::ios::binary)
      << "[ImmunizeProfiles]\r\nWindowsGlobal (Hosts)=0\r\n";
  const std::string hostsBefore = fileText(hosts());
  const auto immunized = run("/autoimmunize");
  ASSERT_EQ(immunized.status, kExitClean) << immunized.out;
  // A switched-off row still shows its total of 3, but it counts nothing as protected or
  // unprotected, and the hosts file stays byte-for-byte unchanged.
  EXPECT_TRUE(contains(immunized.out, "(unchecked) Windows: Global (Hosts)\t0\t0\t3\n")) << immunized.out;
  EXPECT_EQ(fileText(hosts()), hostsBefore);
  const auto checked = run("/immunizecheck");
  // A check run does count the row's 3 entries as unprotected.
  EXPECT_TRUE(contains(checked.out, "(unchecked) Windows: Global (Hosts)\t3\t0\t3\n")) << checked.out;
  // Neither run writes the row back as switched on.
  EXPECT_TRUE(contains(fileText(data() / "Immunization.ini"), "WindowsGlobal (Hosts)=0"));
}

}  // namespace
}  // namespace kv::core
