// Result lines of plug-ins and converters turned into result items.
#include "scan/result_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/rule_scan_fixture.h"

namespace kv::scan {
namespace {

// Main type, fix type, FullKey, Usage, Count, checkable/checked, status and
// info text of an item, in one line.
std::string describe(const TMyScanResult& item) {
  return std::to_string(item.FMainType) + "|" + std::to_string(item.FFixType) + "|" + item.FFullKey + "|" +
         item.FUsage + "|" + item.FCount + "|" + (item.checkable ? "c" : "-") + (item.FChecked ? "C" : "-") + "|" +
         std::to_string(item.FStatus) + "|" + item.InfoText();
}

class ResultLines : public test::RegrulesSuite {
 protected:
  std::vector<std::string> add(std::string_view lines, const std::string& product = "Plug") {
    const int before = scan.results.Count();
    added = addResultLines(scan.context(), {"Plugins", "0000ABCD", product}, lines);
    std::vector<std::string> out;
    for (int i = before; i < scan.results.Count(); ++i) out.push_back(describe(scan.results.Items(i)));
    return out;
  }

  bool added = false;
};

TEST_F(ResultLines, EveryKindOfLineGivesItsResult) {
  struct Case {
    std::string line;
    std::string item;
  };
  const std::vector<Case> cases = {
      // the converters' registry form: six quoted fields and the view
      {R"(Tarvex|RegyValue:"<$REG_BHO>","","HKEY_LOCAL_MACHINE","\SOFTWARE\X","Y","1",64)",
       "4|2|HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\Y [64bit]|Browser helper object||cC|0|AccessBits=64"},
      {R"(Tarvex|RegyChange:"<$REG_IESTARTPAGE>","","HKCU","\Software\X\","Start Page","1",32)",
       "4|4|HKEY_CURRENT_USER\\Software\\X\\Start Page|IE start page||cC|0|AccessBits=32"},
      // a count, not checkable, no view field
      {R"(UsageTracking|RegyKey:t,3,HKLM,\SOFTWARE\Y,,0)",
       "5|3|HKEY_LOCAL_MACHINE\\SOFTWARE\\Y\\|t| (3)|--|0|AccessBits=32"},
      {R"(SystemInternals|RegyValue:t,,HKCR,\.exe,,)", "6|2|HKEY_CLASSES_ROOT\\.exe\\|t||c-|0|AccessBits=32"},
      // the converters' file and folder forms
      {R"(Tarvex|File:"File","","C:\x\","a.exe","","1")", "4|6|C:\\x\\a.exe| File||cC|0|"},
      {R"(Tarvex|Directory:"<$DIR_PROG>","","C:\x\","","","1")", "4|7|C:\\x\\|Program directory||cC|0|"},
      {R"(Tarvex|BackupFile:t,,C:\,b.dat,v,1)", "4|10|C:\\b.datv| t||cC|0|"},
      // a file count shows for usage tracks only
      {R"(UsageTracking|File:t,5,C:\,a,,1)", "5|6|C:\\a| t| (5)|c-|0|"},
      {R"(Tarvex|File:t,5,C:\,a,,1)", "4|6|C:\\a| t||cC|0|"},
      {"Tarvex|Status:Title,Text", "1|1|TitleText|Text||--|2|"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(add(c.line), std::vector<std::string>{c.item}) << c.line;
    EXPECT_TRUE(added) << c.line;
  }
  // The source is stamped on each item, a status item titled by its line.
  const TMyScanResult& registry = scan.results.Items(0);
  EXPECT_EQ(registry.FProduct, "Plug");
  EXPECT_EQ(registry.FFileset, "Plugins");
  EXPECT_EQ(registry.FRuleIDText, "0000ABCD");
  EXPECT_EQ(scan.results.Items(scan.results.Count() - 1).FProduct, "Title");
}

TEST_F(ResultLines, UnusableLinesAreIgnored) {
  const std::vector<std::string> ignored = {
      "",
      "no colon at all",
      "Tarvex|RegyValue no colon",
      "Tarvex:RegyValue|t,,HKLM,\\X,Y,1",  // "|" after ":"
      "Unknown|RegyValue:t,,HKLM,\\X,Y,1",
      "Tarvex|Unknown:t,,HKLM,\\X,Y,1",
      "tarvex|RegyValue:t,,HKLM,\\X,Y,1",  // names are compared exactly
      "mtTarvex|ftFile:t,,C:\\,a,,1",
      "Tarvex|RegyRemove:t,,HKLM,\\X,Y,1",
      "Tarvex|RegyValue:t,,HKLM,\\X,Y",  // five fields
      "Tarvex|File:t,,C:\\,a,",
      "Tarvex|Status:\"a title alone\"",
      "Tarvex|RegyValue:t,,HKXX,\\X,Y,1",  // no such root
  };
  for (const auto& line : ignored) {
    EXPECT_TRUE(add(line).empty()) << line;
    EXPECT_FALSE(added) << line;
  }
}

TEST_F(ResultLines, TextOfSeveralLinesAddsEachUsableOne) {
  const auto items = add("Tarvex|File:t,,C:\\,a,,1\r\nnonsense\nTarvex|File:t,,C:\\,b,,1\rTarvex|Status:T,x");
  EXPECT_EQ(items.size(), 3u);
  EXPECT_TRUE(added);
}

TEST_F(ResultLines, RefusedResultsAreNotCounted) {
  scan.refusedProducts = {"Refused"};
  EXPECT_TRUE(add("Tarvex|File:t,,C:\\,a,,1", "Refused").empty());
  EXPECT_FALSE(added);
  EXPECT_EQ(scan.results.Count(), 0);
}

}  // namespace
}  // namespace kv::scan
