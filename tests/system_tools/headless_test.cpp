// The system tools run without a window by the built program over a copy of
// the demo installation: the report and the lists as files, and their exit
// codes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "rules/list_file.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::tools {
namespace {

namespace fs = std::filesystem;

// Single quotes keep paths with spaces as one shell word.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class HeadlessToolsTest : public ::testing::Test {
 protected:
  // Each test works on its own copy of the demo installation, so runs that change it cannot affect
  // other tests.
  HeadlessToolsTest() {
    fs::copy(fs::path(KV_PROGRAM_DIR) / "Demo", target(), fs::copy_options::recursive);
    // Running once without a tool gets the account's first start over with before the test's own
    // run.
    EXPECT_EQ(run("").status, 0);  // the first start of the account
  }
  fs::path target() const { return dir_.path() / "target"; }
  // XDG_RUNTIME_DIR and XDG_CONFIG_HOME point into the test folder, so settings and runtime files
  // stay out of the user's own. "2>&1" puts the program's warnings into out, where tests look for
  // them.
  kv::test::CommandResult run(const std::string& args, const fs::path& program = KV_PROGRAM_DIR) const {
    return kv::test::runCommand("XDG_RUNTIME_DIR=" + quoted(dir_.path()) + " XDG_CONFIG_HOME=" +
                                quoted(dir_.path() / "config") + " " + quoted(program / "tarvexkv") +
                                " --target=" + quoted(target()) + " --data=" + quoted(dir_.path() / "data") +
                                " /taskbarhide " + args + " 2>&1");
  }
  // md5sum's digest of a file of the target, in upper case.
  std::string md5(const std::string& relative) const {
    // md5sum prints the 32 lowercase hex digits first; upper case matches how the report writes
    // digests.
    std::string digest = kv::test::runCommand("md5sum " + quoted(target() / relative)).out.substr(0, 32);
    for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return digest;
  }

  kv::test::TempDir dir_;
};

TEST_F(HeadlessToolsTest, SystemReportListsTheInfectionsAutorunEntriesWithSizeAndDigest) {
  const fs::path report = dir_.path() / "report.txt";
  const auto r = run("/systemreport --out=" + quoted(report));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string text = fileText(report);
  const std::string funbar = "Program Files (x86)/FunBar/funbar.exe";
  // Size and digest are taken from the copied file itself, so the expectation holds whatever bytes
  // the demo ships.
  const std::string expected = "Located: HK_LM:Run (32-bit), FunBarUpdater\n"
                               "command: \"C:\\Program Files (x86)\\FunBar\\funbar.exe\" /silent\n"
                               "   file: C:\\Program Files (x86)\\FunBar\\funbar.exe\n"
                               "   size: " + std::to_string(fs::file_size(target() / funbar)) + "\n"
                               "    MD5: " + md5(funbar) + "\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_NE(text.find("Located: HK_CU:Run, FunBarTray"), std::string::npos) << text;
  // Only the start of the helper's line is fixed; its caption after "(" is not checked.
  EXPECT_NE(text.find("\n--- Browser helper object list ---\n{D0D0D0D0-1234-4321-ABCD-00000000F00B} ("),
            std::string::npos)
      << text;
  const std::string dialer = "Windows/System32/dialfast.exe";
  const std::string service = "Service (registry key): FastDialSvc\n"
                              " Registry path: HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\n"
                              "  Display name: Fast Dial Connection Service\n"
                              "   Object name: LocalSystem\n"
                              "    Image path: %SystemRoot%\\System32\\dialfast.exe -service\n"
                              "    Image size: " + std::to_string(fs::file_size(target() / dialer)) + "\n"
                              "     Image MD5: " + md5(dialer) + "\n";
  EXPECT_NE(text.find(service), std::string::npos) << text;
  EXPECT_NE(text.find("\n--- System information ---\nWindows 7 (Build: 7601) Service Pack 1 (6.1.7601)\n"),
            std::string::npos)
      << text;
  // Every list section must appear with its own title line.
  for (const char* title : {"Startup entries list", "ActiveX list", "Process list", "Browser start & search pages list",
                            "Winsock Layered Service Provider list", "Uninstall list", "System Services"})
    EXPECT_NE(text.find(std::string("\n--- ") + title + " ---\n"), std::string::npos) << title;
  // Only the control set in use is reported.
  EXPECT_EQ(text.find("Control Set: ControlSet"), std::string::npos);
}

TEST_F(HeadlessToolsTest, TheReportTakesWhatTheClassDatabaseKnowsAndGoesOnWithoutAnUnreadableOne) {
  // A private copy of the program and its Includes folder lets the test replace the class database
  // without touching the built program's files.
  const fs::path program = dir_.path() / "program";
  fs::create_directories(program);
  fs::copy(fs::path(KV_PROGRAM_DIR) / "Includes", program / "Includes", fs::copy_options::recursive);
  fs::copy_file(fs::path(KV_PROGRAM_DIR) / "tarvexkv", program / "tarvexkv");
  // encodeListFile writes the entry in the form the program reads list files in, with CRLF lines.
  std::ofstream(program / "Includes/CLSIDs.tvs", std::ios::binary)
      << rules::encodeListFile("[{D0D0D0D0-1234-4321-ABCD-00000000F00B}]\r\nDescription=FunBar helper\r\n"
                               "Category=BHO\r\nConfirmed=X\r\nLink=http://kb.example.invalid/funbar\r\n");
  fs::create_directories(program / "Includes/LSP.tvs");  // there, but not a file
  // Without --out the report goes to standard output, which is where the classification is
  // searched for.
  const auto r = run("/systemreport", program);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("       description: FunBar helper\n    classification: Confirmed as malware\n"),
            std::string::npos)
      << r.out;
  // The unreadable list only produces a warning; the run still exits with 0.
  EXPECT_NE(r.out.find("LSP.tvs was not read"), std::string::npos) << r.out;
}

TEST_F(HeadlessToolsTest, StartupListIsOneTabSeparatedRowPerEntry) {
  const auto r = run("/startuplist");
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream rows(r.out);
  std::string line;
  int entries = 0;
  bool found = false;
  while (std::getline(rows, line)) {
    if (line.find('\t') == std::string::npos) continue;  // the warnings of the run
    // Eight tabs means every row has exactly nine columns.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 8) << line;
    found = found || line.starts_with("HK_LM:Run (32-bit)\tActive\tFastDial\t");
    ++entries;
  }
  EXPECT_TRUE(found) << r.out;
  EXPECT_GT(entries, 3);
}

TEST_F(HeadlessToolsTest, AFileThatCannotBeWrittenFailsTheRunAndTwoToolsAreAUsageError) {
  // A list that cannot be saved gives exit status 3; asking for two tools at once gives status 2.
  const auto unwritable = run("/winsocklist --out=" + quoted(dir_.path() / "no/such/folder/list.tsv"));
  EXPECT_EQ(unwritable.status, 3) << unwritable.out;
  EXPECT_NE(unwritable.out.find("the list was not saved"), std::string::npos) << unwritable.out;
  const auto both = run("/startuplist /winsocklist");
  EXPECT_EQ(both.status, 2) << both.out;
}

TEST_F(HeadlessToolsTest, HostsListIsTheTargetsEntriesAndAnUnreadableFileFailsTheRun) {
  const fs::path hosts = target() / "Windows/System32/drivers/etc/hosts";
  // Comment lines and text after '#' give no entries. A line with several names gives one entry
  // per name, in file order, as "host=address".
  std::ofstream(hosts, std::ios::binary | std::ios::trunc)
      << "# 10.0.0.1 commented.example\r\n127.0.0.1 localhost # local.example\r\n"
         "203.0.113.66\twww.bank.example update.antivirus.example\r\n";
  // The host's own /etc/hosts is read before and after to show that only the target's file was
  // read.
  const std::string hostHosts = fileText("/etc/hosts");
  const fs::path list = dir_.path() / "hosts.txt";
  const auto r = run("/hostslist --out=" + quoted(list));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(fileText(list), "localhost=127.0.0.1\nwww.bank.example=203.0.113.66\nupdate.antivirus.example=203.0.113.66\n");
  EXPECT_EQ(fileText("/etc/hosts"), hostHosts);

  fs::remove(hosts);
  // A folder in place of the hosts file makes it unreadable, which fails the run with status 3 and
  // a message naming hosts.
  fs::create_directory(hosts);
  const auto unreadable = run("/hostslist");
  EXPECT_EQ(unreadable.status, 3) << unreadable.out;
  EXPECT_NE(unreadable.out.find("hosts"), std::string::npos) << unreadable.out;
}

}  // namespace
}  // namespace kv::tools
