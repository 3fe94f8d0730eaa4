// The file and folder kinds run through the rule-file processor over the
// "filerules" installation (Windows 7, 64-bit, user Ann), with the files
// whose sizes, streams and links matter written in by the suite.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "rules/component_tools.h"
#include "scan/download_pass.h"
#include "scan/rule_scan_fixture.h"

namespace kv::scan {
namespace {

namespace fs = std::filesystem;
using test::Installation;
using test::RuleScan;
using Results = std::vector<const TMyScanResult*>;

// One file for writeFiles to create: its path uses forward slashes below the drive's folder, and
// its content is size bytes of 'x', so its size on disk is exactly size.
struct SizedFile {
  std::string path;  // below the drive's folder
  std::size_t size;
};
// Parent folders are made first because an ofstream cannot open a file in a folder that does not
// exist; an existing file is truncated and rewritten.
void writeFiles(const fs::path& drive, const std::vector<SizedFile>& files) {
  for (const SizedFile& file : files) {
    fs::create_directories((drive / file.path).parent_path());
    std::ofstream(drive / file.path, std::ios::binary) << std::string(file.size, 'x');
  }
}

// Where each result points: its path and file name, sorted.
std::vector<std::string> locationsOf(const Results& results) {
  std::vector<std::string> out;
  // Path and file name are joined because some results keep the whole path in FFilename and leave
  // FPath empty, as the SharedDLL test shows; sorting makes the comparison independent of the
  // scan's order.
  for (const auto* item : results) out.push_back(item->FPath + item->FFilename);
  std::sort(out.begin(), out.end());
  return out;
}

// The installation and its written files are shared by every test in the suite, while each test
// gets its own RuleScan.
class FileEvaluators : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installation_ = std::make_unique<Installation>("filerules");
    const fs::path c = installation_->drive();
    // The sizes 99, 100 and 150 sit below, on and above the bound of 100 used by the size cases,
    // and EVIL2.EXE is in capitals to check that names match whatever their case.
    writeFiles(c, {{"Windows/evil1.exe", 99},
                   {"Windows/EVIL2.EXE", 100},
                   {"Windows/evil3.exe", 150},
                   {"evil1.exe", 99},
                   {"Users/Ann/AppData/Roaming/BadCo/bad.dll", 10}});
    // LinkCo is a link to the folder BadCo, so a walk that entered links would reach bad.dll
    // twice.
    fs::create_directory_symlink("BadCo", c / "Users/Ann/AppData/Roaming/LinkCo");
    const platform::FileOps files(installation_->target().drives());
    // The stream "evil" holds 3 bytes, which is why filesize>=4 rejects it and filesize<=3 accepts
    // it in the stream test.
    ASSERT_TRUE(files.writeStream("C:\\Windows\\evil1.exe:evil", {'a', 'd', 's'}));
  }
  static void TearDownTestSuite() { installation_.reset(); }

  // <$EMPTY> and <$ROOTED> are defined for the placeholder test, where a folder that expands to
  // nothing or to a bare root must name nothing.
  FileEvaluators() {
    scan.tables.addSingle("<$SYSDRIVE>", "C:");
    scan.tables.addSingle("<$EMPTY>", "");
    scan.tables.addSingle("<$ROOTED>", "C:\\");
  }

  static inline std::unique_ptr<Installation> installation_;
  // This initializer dereferences installation_, so it depends on SetUpTestSuite having run before
  // any fixture is built.
  RuleScan scan{*installation_};
};

TEST_F(FileEvaluators, SizeEntriesAreTestedOnListedSizesWithoutTheAdvancedCheck) {
  struct Case {
    std::string parameters;
    std::vector<std::string> found;
  };
  // With the sizes 99, 100 and 150: "filesize>=100,filesize<=149" keeps only the 100-byte
  // EVIL2.EXE, so the entries are combined with AND; an empty list keeps all three. EVIL2 sorts
  // first because capitals come before lower-case letters in byte order.
  const std::vector<Case> cases = {
      {"filesize>=100", {"C:\\Windows\\EVIL2.EXE", "C:\\Windows\\evil3.exe"}},
      {"filesize<=100", {"C:\\Windows\\EVIL2.EXE", "C:\\Windows\\evil1.exe"}},
      {"size[file]!=100", {"C:\\Windows\\evil1.exe", "C:\\Windows\\evil3.exe"}},
      {"size[file]=150", {"C:\\Windows\\evil3.exe"}},
      {"filesize>=100,filesize<=149", {"C:\\Windows\\EVIL2.EXE"}},
      {"", {"C:\\Windows\\EVIL2.EXE", "C:\\Windows\\evil1.exe", "C:\\Windows\\evil3.exe"}},
  };
  for (const Case& c : cases) {
    // A fresh scan for each case keeps advanced checks recorded by one case out of the next case's
    // assertion.
    RuleScan fresh{*installation_};
    // The parameters are quoted because they hold commas that would otherwise split the rule's
    // fields.
    const Results found = fresh.runRule("File:<$FILE_EXE>,<$WINDIR>\\evil?.exe,\"" + c.parameters + "\"");
    EXPECT_EQ(locationsOf(found), c.found) << c.parameters;
    EXPECT_TRUE(fresh.advancedChecks.empty()) << c.parameters;
    for (const auto* item : found) EXPECT_EQ(item->FFixType, ftFile);
  }
}

// The advanced check answers no, so no file is reported; the recorded checks still show what
// reached it.
TEST_F(FileEvaluators, OtherParametersReachTheAdvancedCheckAfterTheSizeEntries) {
  scan.advancedAnswer = false;
  EXPECT_TRUE(scan.runRule("File:x,C:\\Windows\\evil?.exe,\"filesize>=100,md5=00,filesize>=x\"").empty());
  std::sort(scan.advancedChecks.begin(), scan.advancedChecks.end());
  // evil1.exe (99 bytes) fails filesize>=100 and gets no check, and the rest of the list, even the
  // unreadable "filesize>=x", is handed on unchanged after the path and a bar.
  EXPECT_EQ(scan.advancedChecks, (std::vector<std::string>{"C:\\Windows\\EVIL2.EXE|md5=00,filesize>=x",
                                                           "C:\\Windows\\evil3.exe|md5=00,filesize>=x"}));
}

TEST_F(FileEvaluators, RegularExpressionLeavesThePathAndItsGroupsForTheRulesAfter) {
  // Backslashes are doubled once for C++ and once more for the regular expression; captures()
  // gives the whole matched path first, then each group.
  const Results found = scan.runRule("File:x,<regexpr>C:\\\\Win[a-z]+\\\\(evil)(3)\\.exe");
  EXPECT_EQ(locationsOf(found), std::vector<std::string>{"C:\\Windows\\evil3.exe"});
  EXPECT_EQ(scan.captures(), (std::vector<std::string>{"C:\\Windows\\evil3.exe", "evil", "3"}));
  // Names are anchored at both ends: "evil" alone names no file.
  EXPECT_TRUE(scan.runRule("File:x,<regexpr>C:\\\\Windows\\\\evil").empty());
}

TEST_F(FileEvaluators, WildcardFoldersAreWalkedWithoutEnteringLinks) {
  // Each * stands for one folder level, and bad.dll is found once, through BadCo only.
  EXPECT_EQ(locationsOf(scan.runRule("File:x,C:\\Users\\*\\AppData\\Roaming\\*\\bad.dll")),
            std::vector<std::string>{"C:\\Users\\Ann\\AppData\\Roaming\\BadCo\\bad.dll"});
  // A folder result ends in a backslash, and LinkCo is left out although its name matches *Co.
  EXPECT_EQ(locationsOf(scan.runRule("Directory:x,C:\\Users\\Ann\\AppData\\Roaming\\*Co")),
            std::vector<std::string>{"C:\\Users\\Ann\\AppData\\Roaming\\BadCo\\"});
  // Even a path that names the link outright finds nothing.
  EXPECT_TRUE(scan.runRule("File:x,C:\\Users\\Ann\\AppData\\Roaming\\LinkCo\\bad.dll").empty());
}

TEST_F(FileEvaluators, FolderPlaceholderThatComesOutEmptyOrAsARootNamesNothing) {
  struct Case {
    std::string rule;
    std::size_t found;
  };
  const std::vector<Case> cases = {
      {"File:x,<$EMPTY>\\evil1.exe", 0},
      {"File:x,<$ROOTED>\\evil1.exe", 0},
      {"File:x,<$SYSDRIVE>\\evil1.exe", 1},
      {"File:x,C:\\evil1.exe", 1},
      {"Directory:x,<$ROOTED>\\Windows", 0},
      {"Directory:x,<$ROOTED>", 0},
      {"Directory:x,C:\\", 0},
      {"Directory:x,<$SYSDRIVE>\\Windows", 1},
      {"StripADS:x,<$ROOTED>\\evil1.exe,*,,", 0},
      {"MoveFile:<$EMPTY>\\evil1.exe,C:\\moved.exe", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(scan.runRule(c.rule).size(), c.found) << c.rule;
}

TEST_F(FileEvaluators, StreamIsFoundUnderItsHostFileName) {
  // The stream is found by its bare name, by its full ":name:$DATA" form or by *, and is always
  // reported under the host file's name with the stream appended.
  for (const std::string& streamPattern : std::vector<std::string>{"evil", ":evil:$DATA", "*"}) {
    const Results found = scan.runRule("StripADS:<$FILE_ADS>,C:\\Windows\\evil1.exe," + streamPattern + ",,");
    ASSERT_EQ(found.size(), 1u) << streamPattern;
    EXPECT_EQ(found[0]->FPath, "C:\\Windows\\");
    EXPECT_EQ(found[0]->FFilename, "evil1.exe:evil:$DATA");
    EXPECT_EQ(found[0]->FFixType, ftFile);
  }
  EXPECT_TRUE(scan.runRule("StripADS:x,C:\\Windows\\evil1.exe,*,,filesize>=4").empty());
  EXPECT_TRUE(scan.runRule("StripADS:x,C:\\Windows\\evil1.exe,other,,").empty());
  // Nothing above reached the advanced check: the filesize entry was settled on the listed size.
  EXPECT_TRUE(scan.advancedChecks.empty());
  // The fourth field's parameters go to the host file and the fifth's to the stream, which passes
  // filesize<=3 before md5=22 is handed on; evil1.exe is the only file here with a matching
  // stream.
  scan.runRule("StripADS:x,C:\\Windows\\*.exe,evil,md5=11,\"filesize<=3,md5=22\"");
  EXPECT_EQ(scan.advancedChecks, (std::vector<std::string>{"C:\\Windows\\evil1.exe|md5=11",
                                                           "C:\\Windows\\evil1.exe:evil:$DATA|md5=22"}));
}

TEST_F(FileEvaluators, DirectoryWithAFileNameNeedsThatFileInIt) {
  struct Case {
    std::string parameters;
    bool answer;
    std::size_t found;
    std::vector<std::string> checks;
  };
  // These cases show the file name matched without regard to case and with wildcards, a full path
  // checked as written, and a check on the named file deciding whether the folder is reported.
  const std::vector<Case> cases = {
      {"", true, 1, {}},
      {"filename=uninst.exe", true, 1, {}},
      {"filename=UNINST.*", true, 1, {}},
      {"filename=missing.exe", true, 0, {}},
      {"filename=C:\\Windows\\evil1.exe", true, 1, {}},
      {"\"filename=uninst.exe,md5=00\"", false, 0, {"C:\\Program Files\\BadApp\\uninst.exe|md5=00"}},
      {"\"filename=uninst.exe,md5=00\"", true, 1, {"C:\\Program Files\\BadApp\\uninst.exe|md5=00"}},
  };
  for (const Case& c : cases) {
    // The scan is shared by all cases, so earlier checks and answers are reset before each one.
    scan.advancedChecks.clear();
    scan.advancedAnswer = c.answer;
    // The folder is quoted because its path holds a blank.
    const Results found = scan.runRule("Directory:<$DIR_PROG>,\"C:\\Program Files\\BadApp\"," + c.parameters);
    ASSERT_EQ(found.size(), c.found) << c.parameters;
    if (c.found) {
      EXPECT_EQ(found[0]->FPath, "C:\\Program Files\\BadApp\\");
      EXPECT_EQ(found[0]->FFilename, "");
      EXPECT_EQ(found[0]->FFixType, ftDirectory);
    }
    EXPECT_EQ(scan.advancedChecks, c.checks) << c.parameters;
  }
}

TEST_F(FileEvaluators, TempDirLooksBelowEveryTemporaryFolderButNeverOnARoot) {
  const Results found = scan.runRule("TempDir:BadTemp");
  std::vector<std::string> hits;
  // Joining each path with its usage shows which kind of temporary folder each hit came from.
  for (const auto* item : found) hits.push_back(item->FPath + " " + item->FUsage);
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits, (std::vector<std::string>{"C:\\ProgramData\\BadTemp\\ Common application data folder",
                                            "C:\\Users\\Ann\\AppData\\Roaming\\BadTemp\\ Application data folder",
                                            "C:\\Windows\\Temp\\BadTemp\\ Temporary folder"}));
  // "Common Documents" is the bare root C:\ here and the disk cleaner's
  // folder is empty: neither stands for the drive.
  EXPECT_TRUE(scan.runRule("TempDir:Windows").empty());
}

TEST_F(FileEvaluators, TempFileReportsEachTemporaryFolderUnderItsLabel) {
  std::vector<std::string> hits;
  for (const auto* item : scan.runRule("TempFile:bad.tmp")) hits.push_back(item->FPath + item->FFilename + item->FUsage);
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits, (std::vector<std::string>{"C:\\ProgramData\\bad.tmp Application data file (global)",
                                            "C:\\Windows\\Temp\\bad.tmp Temporary file (Windows)"}));
  // The regular expression in the third field finds both bad.tmp files even though the name
  // nothing.tmp matches neither, and its capitals match the lower-case names.
  EXPECT_EQ(scan.runRule("TempFile:nothing.tmp,,<regexpr>BAD\\.TMP").size(), 2u);
}

TEST_F(FileEvaluators, MoveFileRecordsTheMoveForTheFixAndMovesNothing) {
  // The result carries the destination in FValue and the move is only recorded in pendingMoves;
  // the file stays where it is, as the next check shows.
  const Results found = scan.runRule("MoveFile:<$WINDIR>\\evil3.exe,C:\\Quarantine\\evil3.bin");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->FPath + found[0]->FFilename, "C:\\Windows\\evil3.exe");
  EXPECT_EQ(found[0]->FValue, "C:\\Quarantine\\evil3.bin");
  EXPECT_EQ(found[0]->FFixType, ftMoveFile);
  EXPECT_EQ(scan.fileState().pendingMoves,
            (std::vector<PendingMove>{{"C:\\Windows\\evil3.exe", "C:\\Quarantine\\evil3.bin"}}));
  EXPECT_TRUE(fs::exists(installation_->drive() / "Windows/evil3.exe"));

  // Never over an existing file, never twice, and into a folder by its name.
  EXPECT_TRUE(scan.runRule("MoveFile:C:\\Windows\\evil1.exe,C:\\Windows\\EVIL2.exe").empty());
  // evil3.exe already has a pending move, so a second one is refused.
  EXPECT_TRUE(scan.runRule("MoveFile:C:\\Windows\\evil3.exe,C:\\elsewhere.exe").empty());
  ASSERT_EQ(scan.runRule("MoveFile:C:\\Windows\\evil1.exe,\"C:\\Program Files\"").size(), 1u);
  // A folder given as the destination gets the source's file name appended, and the list grows to
  // two moves.
  EXPECT_EQ(scan.fileState().pendingMoves.back().destination, "C:\\Program Files\\evil1.exe");
  EXPECT_EQ(scan.fileState().pendingMoves.size(), 2u);
}

TEST_F(FileEvaluators, SharedDllGivesTheRegistrationAndTheFileThatExists) {
  // The name is looked up whatever its case; the first result is the registration with its count
  // of apps, the second is the file, whose whole path is in FFilename.
  const Results found = scan.runRule("SharedDLL:KOLVSHARED.dll");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->FFixType, ftRegistryValue);
  EXPECT_EQ(found[0]->FValue, "C:\\Windows\\System32\\kolvshared.dll");
  EXPECT_EQ(found[0]->FCount, " (3 apps)");
  EXPECT_EQ(found[1]->FFixType, ftFile);
  EXPECT_EQ(found[1]->FFilename, "C:\\Windows\\System32\\kolvshared.dll");
  EXPECT_EQ(found[1]->FPath, "");

  const Results gone = scan.runRule("SharedDLL:kolvgone.dll");
  ASSERT_EQ(gone.size(), 1u) << "the registration alone: the file is missing";
  EXPECT_EQ(gone[0]->FCount, " (0 apps)");
}

TEST_F(FileEvaluators, DownloadPassReportsRecordedFilesInTheDownloadFolders) {
  // setup3.exe is 5 bytes so filesize>=10 drops it, and Marked is the only one of the two folders
  // holding marker.txt.
  writeFiles(installation_->drive(), {{"Downloads/setup1.exe", 20},
                                      {"Downloads/Sub/setup2.exe", 20},
                                      {"Users/Ann/Downloads/setup3.exe", 5},
                                      {"Users/Ann/Downloads/Deep/setup4.exe", 20},
                                      {"Marked/marker.txt", 1},
                                      {"Marked/setup5.exe", 20},
                                      {"Unmarked/setup6.exe", 20}});
  scan.context().downloadFolders = {"C:\\Users\\Ann\\Downloads"};
  scan.context().downloadSubfolders = true;

  // These rules only record folders and file patterns, so the run itself reports nothing; results
  // come from the pass below, labelled with the product named by the ":: Dialer" line.
  EXPECT_TRUE(scan.run({":: Dialer", "DownloadDir:C:\\Downloads,0", "DownloadDir:C:\\Marked,0,filename=marker.txt",
                        "DownloadDir:C:\\Unmarked,0,filename=marker.txt", "DownloadDir:<$EMPTY>,1",
                        "DownloadFile:setup*.exe,filesize>=10"})
                  .empty());
  ASSERT_EQ(scan.fileState().downloadFiles.size(), 1u);
  int advanced = 0;
  // The callback adds up the progress steps the pass reports; they total one here.
  runDownloadPass(scan.context(), scan.fileState(), scan, [&](int step) { advanced += step; });
  EXPECT_EQ(advanced, 1);
  Results found;
  // The pass writes into scan.results, not into a rule's return value, so the results are gathered
  // from there.
  for (int i = 0; i < scan.results.Count(); ++i) found.push_back(&scan.results.Items(i));
  // setup2.exe in Sub under C:\Downloads is not reported, while Deep\setup4.exe under the
  // context's folder is, since downloadSubfolders is on for it.
  EXPECT_EQ(locationsOf(found), (std::vector<std::string>{"C:\\Downloads\\setup1.exe",
                                                                "C:\\Marked\\setup5.exe",
                                                                "C:\\Users\\Ann\\Downloads\\Deep\\setup4.exe"}));
  for (int i = 0; i < scan.results.Count(); ++i) {
    EXPECT_EQ(scan.results.Items(i).FProduct, "Dialer");
    EXPECT_EQ(scan.results.Items(i).FUsage, " Downloaded program file");
  }
  EXPECT_TRUE(scan.advancedChecks.empty());
}

TEST_F(FileEvaluators, NtFileNeedsTheToolsComponent) {
  EXPECT_TRUE(scan.runRule("NTFile:x,C:\\Windows\\evil?.exe").empty()) << "no tools component";
  const rules::TTVXToolsLibrary tools(KV_PROGRAM_DIR);
  // The skip comes before the tools are put into the context, so nothing points at them when the
  // test ends early.
  if (!tools.Loaded()) GTEST_SKIP() << "the tools component is not built: " << tools.Problem();
  scan.context().tools = &tools;
  const Results found = scan.runRule("NTFile:x,C:\\Windows\\evil?.exe");
  EXPECT_EQ(locationsOf(found), (std::vector<std::string>{"C:\\Windows\\EVIL2.EXE", "C:\\Windows\\evil1.exe",
                                                          "C:\\Windows\\evil3.exe"}));
  // tools is a local, so the context's pointer is cleared before it is destroyed.
  scan.context().tools = nullptr;
}

}  // namespace
}  // namespace kv::scan
