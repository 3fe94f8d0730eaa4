// The INI kinds over the "regrules" installation's C:\Windows\kolv.ini (code
// page 1252, stray lines, a repeated section, a lone CR) and wide.ini
// (UTF-16 with a byte order mark).

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "scan/rule_scan_fixture.h"
#include "scan/target_ini_file.h"

namespace kv::scan {
namespace {

namespace fs = std::filesystem;
using Results = std::vector<const TMyScanResult*>;

std::vector<std::string> entriesOf(const Results& results) {
  std::vector<std::string> out;
  for (const auto* item : results) out.push_back(item->FKey + "|" + item->FValue + "|" + item->FTagString);
  return out;
}

class IniEvaluators : public test::RegrulesSuite {};

TEST_F(IniEvaluators, DeleteReportsEveryMatchingEntryOfEveryMatchingSection) {
  const Results found =
      scan.runRule("IniValueDelete:<$FILE_CONFIGURATION>,<$WINDIR>\\kolv.ini,Extensions,evil*,*evil.exe*");
  // The repeated section is searched too, under its own spelling.
  EXPECT_EQ(entriesOf(found),
            (std::vector<std::string>{"Extensions|evil|evil.exe ^.evl", "extensions|evil2|evil.exe"}));
  ASSERT_FALSE(found.empty());
  const TMyScanResult& item = *found[0];
  EXPECT_EQ(item.FFixType, ftIniDelete);
  EXPECT_EQ(item.FMainType, mtTarvex);
  EXPECT_EQ(item.FFilename, "C:\\Windows\\kolv.ini");
  EXPECT_EQ(item.FUsage, "Configuration file");
  EXPECT_EQ(item.FProduct, "Test");
  EXPECT_TRUE(item.checkable);
  EXPECT_TRUE(item.FChecked);
  EXPECT_EQ(item.InfoValue("Action"), "Delete");
  EXPECT_EQ(item.InfoValue("Filename"), "C:\\Windows\\kolv.ini");
  EXPECT_EQ(item.InfoValue("Section"), "Extensions");
  EXPECT_EQ(item.InfoValue("Value"), "evil");
  EXPECT_EQ(item.InfoValue("Data"), "*evil.exe*");
  EXPECT_EQ(item.InfoValue("ActualData"), "evil.exe ^.evl");
  EXPECT_EQ(item.FFullKey, "C:\\Windows\\kolv.iniExtensionsevilevilDelete");
}

TEST_F(IniEvaluators, ReadsTheFileTheWayWindowsDoes) {
  struct Case {
    std::string rule;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      // 8-bit text in the target's code page; a lone CR ends a line
      {"IniValueDelete:t,C:\\Windows\\kolv.ini,*,caf*,*", {"Extensions|café|evil.exe ^.caf"}},
      {"IniValueDelete:t,C:\\Windows\\kolv.ini,Extensions,good,*", {"Extensions|good|notepad.exe ^.txt"}},
      // nothing before the first section, nothing without "="
      {"IniValueDelete:t,C:\\Windows\\kolv.ini,*,stray,*", {}},
      {"IniValueDelete:t,C:\\Windows\\kolv.ini,*,no*,*", {}},
      // UTF-16 with a byte order mark
      {"IniValueDelete:t,C:\\Windows\\wide.ini,Boot,shell,*wide.exe", {"Boot|shell|explorer.exe wide.exe"}},
      // names case-insensitive; a file path is found whatever its case
      {"IniValueDelete:t,c:\\WINDOWS\\KOLV.INI,boot,SHELL,*EVIL.EXE", {"Boot|shell|explorer.exe evil.exe"}},
      // what cannot be read gives nothing
      {"IniValueDelete:t,C:\\Windows\\missing.ini,*,*,*", {}},
      {"IniValueDelete:t,C:\\Windows,*,*,*", {}},
      {"IniValueDelete:t,Q:\\kolv.ini,*,*,*", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(entriesOf(scan.runRule(c.rule)), c.entries) << c.rule;
  EXPECT_TRUE(scan.notes.empty());
  EXPECT_TRUE(scan.lineErrors.empty());
}

TEST_F(IniEvaluators, ChangeRecordsTheNewData) {
  const Results found = scan.runRule("IniValueChange:t,C:\\Windows\\kolv.ini,Boot,shell,*evil.exe*,explorer.exe");
  EXPECT_EQ(entriesOf(found), (std::vector<std::string>{"Boot|shell|explorer.exe"}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->FFixType, ftIniChange);
  EXPECT_EQ(found[0]->InfoValue("Action"), "Change");
  EXPECT_EQ(found[0]->InfoValue("NewData"), "explorer.exe");
  EXPECT_EQ(found[0]->InfoValue("ActualData"), "explorer.exe evil.exe");
  EXPECT_TRUE(scan.runRule("IniValueChange:t,C:\\Windows\\kolv.ini,Boot,shell,explorer.exe,explorer.exe").empty());
}

TEST_F(IniEvaluators, RemoveLooksForTheTextInsteadOfTheDataPattern) {
  struct Case {
    std::string dataAndText;
    std::size_t hits;
  };
  const std::vector<Case> cases = {
      {"*,\" EVIL.EXE\"", 1},
      {"nothing-matches-this,evil.exe", 1},  // the data pattern plays no part
      {"*,absent.exe", 0},
      {"*,\"\"", 0},  // removing nothing is no fix
  };
  for (const auto& c : cases) {
    const Results found = scan.runRule("IniValueRemove:t,C:\\Windows\\kolv.ini,Boot,shell," + c.dataAndText);
    ASSERT_EQ(found.size(), c.hits) << c.dataAndText;
    if (c.hits == 0) continue;
    EXPECT_EQ(found[0]->FFixType, ftIniRemove);
    EXPECT_EQ(found[0]->InfoValue("Action"), "Remove");
    EXPECT_EQ(found[0]->FTagString, found[0]->InfoValue("RemoveData"));
  }
}

TEST_F(IniEvaluators, FileTooLargeIsNotedAndSkipped) {
  {
    std::ofstream big(installation_->drive() / "Windows" / "big.ini", std::ios::binary);
    big << "[Boot]\r\nshell=evil.exe\r\n" << std::string(kMaxTargetIniSize, ';');
  }
  EXPECT_TRUE(scan.runRule("IniValueDelete:t,C:\\Windows\\big.ini,*,*,*").empty());
  ASSERT_EQ(scan.notes.size(), 1u);
  EXPECT_NE(scan.notes[0].find("C:\\Windows\\big.ini"), std::string::npos);
}


// An INI file the scan reads that is a FIFO, a link, or lies behind a link
// out of the installation: noted with its reason and passed over, without
// waiting on the FIFO or reading what lies outside.
TEST_F(IniEvaluators, HostileFilesAreNotedAndPassedOver) {
  const kv::test::TempDir outside;
  std::ofstream(outside.path() / "evil.ini", std::ios::binary) << "[Boot]\r\nshell=evil.exe\r\n";
  const fs::path windows = installation_->drive() / "Windows";
  ASSERT_EQ(::mkfifo((windows / "pipe.ini").c_str(), 0644), 0);
  fs::create_symlink(outside.path() / "evil.ini", windows / "link.ini");
  fs::create_directory_symlink(outside.path(), windows / "Elsewhere");
  struct Case {
    const char* file;
    const char* reason;
  };
  for (const Case& c : {Case{"C:\\Windows\\pipe.ini", "not a regular file"},
                        Case{"C:\\Windows\\link.ini", "a link, which is never followed"},
                        Case{"C:\\Windows\\Elsewhere\\evil.ini", "C:\\Windows\\Elsewhere is a link"}}) {
    scan.notes.clear();
    EXPECT_TRUE(scan.runRule(std::string("IniValueDelete:t,") + c.file + ",*,*,*").empty()) << c.file;
    ASSERT_EQ(scan.notes.size(), 1u) << c.file;
    EXPECT_NE(scan.notes[0].find(c.file), std::string::npos) << scan.notes[0];
    EXPECT_NE(scan.notes[0].find(c.reason), std::string::npos) << scan.notes[0];
  }
  for (const char* name : {"pipe.ini", "link.ini", "Elsewhere"}) fs::remove(windows / name);
}

}  // namespace
}  // namespace kv::scan
