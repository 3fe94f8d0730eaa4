// The system report over a generated Windows 10 installation: the version
// line, the installed updates, the services of the control set in use, the
// uninstall entries, the browser pages and the sections' frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "rules/list_file.h"
#include "platform/text_codec.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"
#include "tools/system_information.h"
#include "tools/system_report.h"
#include "tools_installation.h"

namespace kv::tools {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

using platform::RegRoot;

struct Case {
  const char* stored;
  const char* context;
  const char* file;
};

struct VersionCase {
  WindowsVersionFacts facts;
  const char* line;
};

// Each case checks one choice the expected lines show: the major and minor pair picks the name,
// 5.2 names build 3790 differently from any later build, 10.0 becomes Windows 11 from build 22000
// on, a release label such as 22H2 adds " version 22H2", and a pair with no name, such as 6.4,
// falls back to "Unknown Windows version".
TEST(OperatingSystemLineTest, NamesEveryVersionFromTheFactsWindowsRecords) {
  // The facts are given as major version, minor version, build, service-pack text and release
  // label, and the expected build 950 of Windows 95 is the low word of 0x040003B6, that is 0x03B6.
  const VersionCase cases[] = {
      {{5, 1, 2600, "Service Pack 3", ""}, "Windows XP (Build: 2600) Service Pack 3 (5.1.2600)"},
      // Windows 95 keeps its version in the high bits of the build number.
      {{4, 0, 0x040003B6, "", ""}, "Windows 95 (Build: 950) (4.0.950)"},
      {{4, 0, 1381, "Service Pack 6", ""}, "Windows NT 4.0 (Build: 1381) Service Pack 6 (4.0.1381)"},
      // Only the ends are trimmed: Windows 98 SE's " A " keeps its inner blank.
      {{4, 1, 2222, " A ", ""}, "Windows 98 Second Edition (Build: 2222)  A (4.1.2222)"},
      {{5, 2, 3790, "", ""}, "Windows 2003/XPx64 (Build: 3790) (5.2.3790)"},
      {{5, 2, 3791, "", ""}, "Windows 2003 or newer (Build: 3791) (5.2.3791)"},
      {{6, 0, 6002, "Service Pack 2", ""}, "Windows Vista (Build: 6002) Service Pack 2 (6.0.6002)"},
      {{6, 1, 7601, "Service Pack 1", ""}, "Windows 7 (Build: 7601) Service Pack 1 (6.1.7601)"},
      {{6, 2, 9200, "", ""}, "Windows 8 (Build: 9200) (6.2.9200)"},
      {{6, 3, 9600, "", ""}, "Windows 8.1 (Build: 9600) (6.3.9600)"},
      {{10, 0, 19045, "", "22H2"}, "Windows 10 version 22H2 (Build: 19045) (10.0.19045)"},
      {{10, 0, 10240, "", ""}, "Windows 10 (Build: 10240) (10.0.10240)"},
      {{10, 0, 22000, "", ""}, "Windows 11 (Build: 22000) (10.0.22000)"},
      {{10, 0, 22631, "", "23H2"}, "Windows 11 version 23H2 (Build: 22631) (10.0.22631)"},
      {{6, 4, 9841, "", ""}, "Unknown Windows version 6.4 (Build: 9841) (6.4.9841)"},
  };
  // EXPECT rather than ASSERT, so that one wrong case still lets the remaining cases run and
  // report.
  for (const VersionCase& c : cases) EXPECT_EQ(OperatingSystemLine(c.facts), c.line);
}

// installation_ is declared before the five lists, so it is built first and its files already
// exist when each list is constructed over them.
class SystemReportTest : public ::testing::Test {
 protected:
  // This is set in the constructor body, so it applies after startup_ is constructed but before
  // any test composes a report.
  SystemReportTest() { startup_.StoreEmptyData = false; }

  // Bundles the five fixture lists for the report. An empty programFolder gives the report no
  // program folder, which is how the browser-pages test gets a section that is its frame alone.
  Lines compose(const ReportSections& sections, const fs::path& programFolder = {}) {
    ReportLists lists{startup_, helpers_, winsock_, services_, uninstall_};
    return ComposeSystemReport(installation_.files(), lists, {programFolder, {}}, sections);
  }
  // Turns off every flag this helper names, so that each test switches on only the section it
  // checks. services, uninstall and clipboardText keep the defaults of ReportSections, and the
  // empty-report test expects those defaults to add nothing.
  static ReportSections none() {
    ReportSections sections;
    sections.results = sections.systemInformation = sections.startup = sections.helpers = sections.activeX =
        sections.processes = sections.browserPages = sections.winsock = false;
    return sections;
  }
  // The lines of the section titled `title`, without its frame.
  static Lines section(const Lines& report, const std::string& title) {
    // Finds the opening title line of the section.
    const auto begin = std::find(report.begin(), report.end(), "--- " + title + " ---");
    // With no such title the result is empty, so a comparison fails visibly instead of reading out
    // of range.
    if (begin == report.end()) return {};
    // The next title stands after this section's closing and its own
    // opening empty line.
    const auto next = std::find_if(begin + 1, report.end(), [](const std::string& l) { return l.starts_with("--- "); });
    // Worked example: for {"", "--- A ---", x, "", "", "--- B ---"}, begin is A's title and next
    // is B's title, so next - 2 drops A's closing blank and B's opening blank, leaving {x}. When A
    // is the last section, end - 1 drops only its closing blank.
    return {begin + 1, next == report.end() ? next - 1 : next - 2};
  }

  // Each fixture works on its own copy in a temporary folder, so changes made in one test never
  // reach another.
  test::ToolsInstallation installation_{"systemreport"};
  TStartupList startup_{installation_.files()};
  TCLSIDManager helpers_{installation_.files(), nullptr};
  TLSPList winsock_{installation_.files(), nullptr};
  TServiceList services_{installation_.files()};
  TUninstallList uninstall_{installation_.files()};
};

// With no clipboard text either, not even the leading empty line appears.
TEST_F(SystemReportTest, EveryFlagOffGivesAnEmptyReport) { EXPECT_TRUE(compose(none()).empty()); }

// The program folder holds a single rules file under Includes. The report opens with an empty
// line, the version title and another empty line, followed by a line that names that file.
TEST_F(SystemReportTest, WithoutScanResultsTheReportBeginsWithTheProgramsFiles) {
  kv::test::TempDir program;
  fs::create_directories(program.path() / "Includes");
  std::ofstream(program.path() / "Includes/Rules.tvi") << "rules";
  ReportSections sections = none();
  sections.results = true;
  const Lines report = compose(sections, program.path());
  // Five lines at least: the three frame lines, the file line and a closing blank, so the indexes
  // below stay in range.
  ASSERT_GE(report.size(), 5u);
  EXPECT_EQ(report[0], "");
  EXPECT_EQ(report[1], "--- Tarvex - Kolvane version: 1.6.2  (build: 20090310) ---");
  EXPECT_EQ(report[2], "");
  // Only the relative file name is checked, and the rest of this line is left unchecked.
  EXPECT_NE(report[3].find(" Includes/Rules.tvi"), std::string::npos) << report[3];
  EXPECT_EQ(report.back(), "");
}

// Each update line shows where the update sits below the updates key. An update directly below has
// nothing before the colon, while deeper ones list the keys in between, joined by " / ".
TEST_F(SystemReportTest, SystemInformationNamesWindows10AndItsUpdatesByTheirPlace) {
  ReportSections sections = none();
  sections.systemInformation = true;
  const Lines report = compose(sections);
  EXPECT_EQ(report, (Lines{"", "--- System information ---",
                           "Windows 10 version 22H2 (Build: 19045) (10.0.19045)",
                           "Installation: Windows 10 Pro, 64-bit, C:\\Windows", ": Update directly below",
                           " / Windows 10 / SP0: Update two levels down",
                           " / Windows 10 / SP0 / KB200003: Part of an update", ""}));
}

TEST_F(SystemReportTest, ServicesAreReadFromEveryControlSetAndOnlyTheOneInUseIsReported) {
  services_.Refresh();
  std::vector<std::string> read;
  // Turns each entry into one text of control set, key and status digits, so the whole read
  // compares in a single check.
  for (std::size_t i = 0; i < services_.Count(); ++i) {
    const TServiceEntry& entry = services_[i];
    std::string status;
    // The cast turns each TControlSetType into its number, so that a status list becomes a string
    // such as "01".
    for (TControlSetType type : entry.ControlSetStatus) status += std::to_string(static_cast<int>(type));
    read.push_back(entry.ControlSet + "/" + entry.RegistryKey + " " + status);
  }
  // The same four keys are read both from ControlSet001 and from CurrentControlSet, while OldSvc
  // is read only from ControlSet002, with status 3.
  EXPECT_EQ(read, (std::vector<std::string>{"ControlSet001/evildrv 01", "ControlSet001/EvilSvc 01",
                                            "ControlSet001/Hosted 01", "ControlSet001/NoImage 01",
                                            "ControlSet002/OldSvc 3", "CurrentControlSet/evildrv 0",
                                            "CurrentControlSet/EvilSvc 0", "CurrentControlSet/Hosted 0",
                                            "CurrentControlSet/NoImage 0"}));

  ReportSections sections = none();
  sections.services = true;
  // Only the CurrentControlSet copies reach the report: ControlSet001's duplicates and OldSvc do
  // not appear.
  const Lines lines = section(compose(sections), "System Services");
  // Every service block repeats this registry path as its second line.
  const std::string path = " Registry path: HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services";
  // A block lists only the fields its service has. NoImage has no image lines, and only EvilSvc
  // has a display name, description, object name and dependencies. evildrv's MD5 is taken from the
  // copied file instead of being fixed. Every block ends with an empty line.
  EXPECT_EQ(lines, (Lines{
                       "Service (registry key): evildrv", path, "    Image path: system32\\drivers\\evildrv.sys",
                       "    Image size: 9", "     Image MD5: " + installation_.files().md5("C:\\Windows\\System32\\drivers\\evildrv.sys"),
                       "   Control Set: CurrentControlSet", "         Start: 1", "          Type: 1",
                       " Error Control: 0", "",
                       "Service (registry key): EvilSvc", path, "  Display name: Evil Service",
                       "   Description: Starts the evil", "   Object name: LocalSystem",
                       "    Image path: C:\\Windows\\evilsvc.exe", "    Image size: 17",
                       "     Image MD5: EBFA5A4F57DE3E8896B233D2AE2A64D7", "   Control Set: CurrentControlSet",
                       "         Start: 2", "          Type: 16", " Error Control: 1",
                       " Depends On services: RpcSs,Tcpip", " Depends On group: NetworkProvider", "",
                       // svchost is named without its extension.
                       "Service (registry key): Hosted", path, "    Image path: %SystemRoot%\\System32\\svchost",
                       "    Image size: 17", "     Image MD5: DE59958FA85B9EF5F294AC4B3467926E",
                       "   Control Set: CurrentControlSet", "         Start: 3", "          Type: 32",
                       " Error Control: 0", "",
                       "Service (registry key): NoImage", path, "   Control Set: CurrentControlSet",
                       "         Start: 4", "          Type: 0", " Error Control: 0", ""}));
}

// Each name line gives display name, version and key in parentheses, with a mark only for the
// 32-bit view. Only Full has detail lines, and WrongTypes shows an empty version, hence the two
// spaces before its key.
TEST_F(SystemReportTest, UninstallEntriesGiveOnlyTheFieldsTheyHaveOfTheRightType) {
  ReportSections sections = none();
  sections.uninstall = true;
  const Lines lines = section(compose(sections), "Uninstall list");
  EXPECT_EQ(lines, (Lines{"Old Tool 2.5 (Old32) (32-bit)", "", "App 1.0 (App1)", "",
                          "Full Suite 3.2.1 (Full)", "         version: 50462721", " version (major): 3",
                          " version (minor): 2", "  estimated size: 2048", "            size: 2 MB",
                          "    install date: 20240102", "install location: C:\\Program Files\\Full",
                          "  install source: D:\\Setup", "   uninstall cmd: \"C:\\Program Files\\Full\\uninst.exe\" /S",
                          "       publisher: Full Ltd", "        comments: All fields",
                          "         contact: help@full.example", "       help link: https://full.example/help",
                          "  help telephone: 555-0100", "          readme: C:\\Program Files\\Full\\readme.txt",
                          "       about URL: https://full.example", "",
                          "Wrong Types  (WrongTypes)", ""}));
  // Index 2 is Full. Its Filename is the uninstall command's program, with the quotes and the /S
  // argument left out.
  EXPECT_EQ(uninstall_[2].Filename, "C:\\Program Files\\Full\\uninst.exe");
}

TEST_F(SystemReportTest, BrowserPagesAreTheListedValuesWithDataInEachView) {
  kv::test::TempDir program;
  fs::create_directories(program.path() / "Includes");
  // Each line is a flag, a bar and the full value path. The file is encoded with encodeListFile
  // before the report reads it.
  std::ofstream(program.path() / "Includes/Browserpages.tvs") << rules::encodeListFile(
      "1|HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Main\\Start Page\n"
         "0|HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Main\\Search Page\n"
         "1|HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Main\\Default_Page_URL\n"
         "1|HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Main\\Local Page\n"
         "1|HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Main\\Missing\n");
  ReportSections sections = none();
  sections.browserPages = true;
  // The 32-bit view of Start Page comes before the native one. Search Page is reported even though
  // its flag is 0, Default_Page_URL, Local Page and Missing give no lines, and a value holding
  // CRLF is printed unchanged as a single line.
  EXPECT_EQ(section(compose(sections, program.path()), "Browser start & search pages list"),
            (Lines{"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Main\\Start Page (32-bit)",
                   "  http://start32.example/",
                   "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Main\\Start Page",
                   "  http://start.example/",
                   "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Main\\Search Page",
                   "  http://one.example/\r\nhttp://two.example/"}));
  // Without the list file the section is its frame alone.
  EXPECT_EQ(compose(sections), (Lines{"", "--- Browser start & search pages list ---", ""}));
}

TEST_F(SystemReportTest, SectionsComeInTheirOrderAndTheClipboardOnlyWithText) {
  // Full() with the results turned off leaves only titled sections, which are collected by their
  // "--- " prefix to check their order.
  ReportSections sections = ReportSections::Full();
  sections.results = false;
  Lines titles;
  for (const std::string& line : compose(sections))
    if (line.starts_with("--- ")) titles.push_back(line);
  EXPECT_EQ(titles, (Lines{"--- System information ---", "--- Startup entries list ---",
                           "--- Browser helper object list ---", "--- ActiveX list ---", "--- Process list ---",
                           "--- Browser start & search pages list ---",
                           "--- Winsock Layered Service Provider list ---", "--- Uninstall list ---",
                           "--- System Services ---"}));
  ReportSections clipboard = none();
  // An empty text counts as no text, so not even a frame is written.
  clipboard.clipboardText = "";
  EXPECT_TRUE(compose(clipboard).empty());
  clipboard.clipboardText = "copied\r\ntext";
  // Non-empty text gets its own framed section, and its CRLF stays inside one line.
  EXPECT_EQ(compose(clipboard), (Lines{"", "--- Clipboard contents ---", "copied\r\ntext", ""}));
}

// The generated Windows 10 installation with a Windows XP installation on
// drive D:, whose hives this run mounts below HKLM\PE_D: its services and
// programs are listed, its files found on D: even where C: has the same name.
class FurtherInstallationTest : public ::testing::Test {
 protected:
  // Copies both built installations into C and D, gives D its own evildrv.sys, and mounts D's
  // hives below HKLM\PE_D. It then writes one service and one uninstall key into those hives
  // before TargetFiles is built over the changed target.
  FurtherInstallationTest() {
    kv::test::copyBuiltInstallation(kv::test::imageDescription("systemreport"), dir_.path() / "C");
    kv::test::copyBuiltInstallation(kv::test::imageDescription("xp32"), dir_.path() / "D");
    fs::create_directories(dir_.path() / "D/WINDOWS/system32/drivers");
    // This file is 14 bytes (the text plus its newline) against 9 for C's file, so a file size
    // shows which drive a path was resolved to.
    std::ofstream(dir_.path() / "D/WINDOWS/system32/drivers/evildrv.sys") << "the XP driver\n";
    target_ = std::make_unique<platform::WindowsTarget>(
        platform::TargetOptions{dir_.path() / "C", {{'D', dir_.path() / "D"}}, "", dir_.path() / "copies"});
    // The values written below go under PE_D, the prefix this mount uses.
    target_->mountOtherInstallations();
    platform::Registry& registry = target_->registry();
    const auto text = [](const char* name, const char* data) {
      return platform::RegValue{name, platform::REG_SZ_T, platform::regStringData(data)};
    };
    // Written only to ControlSet002 of the XP hive, yet the next test expects it as active,
    // reported under CurrentControlSet.
    registry.setValue(RegRoot::LocalMachine, "PE_D\\SYSTEM\\ControlSet002\\Services\\XpDriver",
                      text("ImagePath", "system32\\drivers\\evildrv.sys"));
    registry.setValue(RegRoot::LocalMachine, "PE_D\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\XpApp",
                      text("DisplayName", "XP App"));
    // Created last, over the target with all of the writes above.
    files_ = std::make_unique<TargetFiles>(*target_);
  }

  kv::test::TempDir dir_;
  std::unique_ptr<platform::WindowsTarget> target_;
  std::unique_ptr<TargetFiles> files_;
};

TEST_F(FurtherInstallationTest, ALibraryOfTheFurtherInstallationIsLookedForOnItsOwnDrive) {
  ItemFileResolver resolver(*files_);
  // Without a context the path resolves on C:, while a context under PE_D, with or without a
  // leading backslash, sends both the relative and the \SystemRoot form to D:\WINDOWS. The
  // %SystemRoot% path to svchost.exe still resolves to C: under the PE_D context.
  const Case cases[] = {
      {"system32\\drivers\\evildrv.sys", "", "C:\\Windows\\System32\\drivers\\evildrv.sys"},
      {"system32\\drivers\\evildrv.sys", "PE_D\\SYSTEM", "D:\\WINDOWS\\system32\\drivers\\evildrv.sys"},
      {"\\SystemRoot\\System32\\drivers\\evildrv.sys", "\\PE_D\\SOFTWARE\\Classes\\CLSID",
       "D:\\WINDOWS\\System32\\drivers\\evildrv.sys"},
      {"%SystemRoot%\\System32\\svchost.exe", "PE_D\\SYSTEM", "C:\\Windows\\System32\\svchost.exe"},
  };
  // Case-folded on both sides, so that the differing case of WINDOWS and System32 in the two
  // copies does not matter.
  for (const Case& c : cases) EXPECT_EQ(platform::foldCase(resolver.ResolveItemFile(c.stored, c.context)),
                                        platform::foldCase(c.file)) << c.stored << " in " << c.context;
}

TEST_F(FurtherInstallationTest, ItsServicesAndProgramsAreListedWithItsPrefix) {
  TServiceList services(*files_);
  services.Refresh();
  const TServiceEntry* driver = nullptr;
  for (std::size_t i = 0; i < services.Count(); ++i)
    if (services[i].RegistryKey == "XpDriver" && services[i].IsActive()) driver = &services[i];
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->RegistryPath, "HKEY_LOCAL_MACHINE\\PE_D\\SYSTEM\\CurrentControlSet\\Services");
  EXPECT_EQ(platform::foldCase(driver->CompleteFilename(*files_)), "D:\\WINDOWS\\SYSTEM32\\DRIVERS\\EVILDRV.SYS");
  // 14 bytes: the D: file written by the fixture, not C:'s 9-byte one.
  EXPECT_EQ(driver->Filesize(*files_), 14);

  TUninstallList uninstall(*files_);
  uninstall.Refresh();
  // A further installation's entry ends with its prefix in brackets, while C's App1 line has none.
  const Lines lines = uninstall.ReportLines(*files_, false, false);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "XP App  (XpApp) [PE_D\\]"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "App 1.0 (App1)"), lines.end());
}

}  // namespace
}  // namespace kv::tools
