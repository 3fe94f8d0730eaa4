// The autorun kinds over the "autostart" installation (Windows 7, 64-bit):
// Run keys of the machine in both views and of user Ann.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/component_tools.h"
#include "scan/autorun_entries.h"
#include "scan/rule_scan_fixture.h"

namespace kv::scan {
namespace {

// Expected full keys add the value name to these keys, and " [64bit]" when the value was read in
// the 64-bit view.
const std::string kRun = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";
const std::string kRunOnce = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce\\";

class AutorunEvaluators : public ::testing::Test {
 protected:
  // The installation and tools component are built once and shared by all tests of the suite. Each
  // test builds its own RuleScan over them.
  static void SetUpTestSuite() {
    installation_ = std::make_unique<test::Installation>("autostart");
    tools_ = std::make_unique<rules::TTVXToolsLibrary>(KV_PROGRAM_DIR);
  }
  static void TearDownTestSuite() {
    installation_.reset();
    tools_.reset();
  }

  // The kinds expand their field with the tools component alone.
  void SetUp() override {
    // A tools library that failed to load skips the test with its reported problem instead of
    // failing it.
    if (!tools_->Loaded()) GTEST_SKIP() << "the tools component is not built: " << tools_->Problem();
    // Every scan in this fixture starts with the shared tools component set in its context.
    scan.context().tools = tools_.get();
  }
  // The full keys of one rule's results, in order: the entry's key first, then any program path
  // and folder it reports.
  std::vector<std::string> found(const std::string& rule) {
    std::vector<std::string> out;
    for (const auto* item : scan.runRule(rule)) out.push_back(item->FFullKey);
    return out;
  }

  static inline std::unique_ptr<test::Installation> installation_;
  static inline std::unique_ptr<rules::TTVXToolsLibrary> tools_;
  // Built from installation_, which SetUpTestSuite has already created before any test object
  // exists.
  test::RuleScan scan{*installation_};
};

TEST_F(AutorunEvaluators, EntriesGiveTheirValueProgramAndFolder) {
  struct Case {
    std::string rule;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"AutoRun:Updater,*upd.exe*", {kRun + "Updater [64bit]", "C:\\Program Files\\Upd\\upd.exe"}},
      {"AutoRun:Updater,*other.exe*", {}},
      // The program of quoted data; the 32-bit view's key.
      {"AutoRun:Help*,*", {kRunOnce + "Helper", "C:\\Program Files (x86)\\Help\\helper.exe"}},
      // A missing program is reported only when the rule asks for it.
      {"AutoRun:Ghost,*", {}},
      {"AutoRun:Ghost,*,FlagIfNoFile=1", {kRun + "Ghost [64bit]"}},
      // The folder whose last name the rule gives (case-sensitive), or any for "*".
      {"AutoRunByValue:Updater,Upd",
       {kRun + "Updater [64bit]", "C:\\Program Files\\Upd\\upd.exe", "C:\\Program Files\\Upd\\"}},
      {"AutoRunByValue:Updater,upd", {kRun + "Updater [64bit]", "C:\\Program Files\\Upd\\upd.exe"}},
      {"AutoRunByFilename:*helper.exe*,*", {kRunOnce + "Helper", "C:\\Program Files (x86)\\Help\\"}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.rule), c.expected) << c.rule;

  // Without the tools component the kind cannot expand its field, so the rule that matched above
  // finds nothing.
  scan.context().tools = nullptr;
  EXPECT_TRUE(found("AutoRun:Updater,*upd.exe*").empty()) << "no tools component";
}

TEST_F(AutorunEvaluators, ExistingProgramsMustPassTheAdvancedCheck) {
  // A false answer makes the advanced check fail. The check still receives the program path and
  // the rule's extra field joined by '|', and nothing is reported.
  scan.advancedAnswer = false;
  EXPECT_TRUE(found("AutoRun:Updater,*,size=1").empty());
  EXPECT_EQ(scan.advancedChecks, std::vector<std::string>{"C:\\Program Files\\Upd\\upd.exe|size=1"});
}

TEST(AutorunProgramPath, TheProgramIsTakenFromTheData) {
  // A predicate that rejects every path, so the program is cut out of the data by parsing alone.
  const auto none = [](std::string_view) { return false; };
  struct Case {
    std::string data;
    std::string program;
  };
  const std::vector<Case> cases = {
      {"RUNDLL32 C:\\Windows\\x.dll,Start", "C:\\Windows\\x.dll"},
      {"rundll32.exe C:\\x.dll,Run", "C:\\x.dll"},
      {"\"C:\\Program Files\\a b.exe\" /min", "C:\\Program Files\\a b.exe"},
      {"C:\\Tools\\run.exe -silent", "C:\\Tools\\run.exe"},
      {"C:\\Tools\\run.exe/silent", "C:\\Tools\\run.exe"},
      {"C:\\Tools\\lib.dll", "C:\\Tools\\lib.dll"},
  };
  // RUNDLL32 is dropped with the text after the comma. Quotes enclose the path, and otherwise a
  // space or '/' ends it.
  for (const Case& c : cases) EXPECT_EQ(autorunProgramPath(c.data, none), c.program) << c.data;
  // A predicate that accepts the whole data keeps it unsplit, even with its space and option.
  EXPECT_EQ(autorunProgramPath("C:\\a b.exe -x", [](std::string_view path) { return path == "C:\\a b.exe -x"; }),
            "C:\\a b.exe -x");
}

}  // namespace
}  // namespace kv::scan
