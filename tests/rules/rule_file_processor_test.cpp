/*
 * Tests RuleFileProcessor::processFile, which walks a rule file line by line, takes the current
 * product from each "::" header and parses each rule. It runs the rule's evaluator from a
 * RuleEvaluatorTable and reports to a RuleScanHost. RecordingHost keeps every call it receives.
 * The fixture builds a fresh processor for each run with a data folder, a build and a fixed clock,
 * so the errors log can be compared exactly. The tests cover skipcount, the NoOp advanced check,
 * the log and warning for unknown kinds, deferred collectors, per-line errors, captures emptied at
 * headers and stop requests.
 */
#include "rules/rule_file_processor.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "config/messages.h"
#include "rules/kind_registry.h"
#include "rules/rule_id.h"
#include "rules/text_lines.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {

// Records what the processor tells the scan.
class RecordingHost : public RuleScanHost {
 public:
  std::set<std::string> leftOut;
  bool stop = false;
  bool checkAnswer = true;
  std::vector<std::string> products;
  std::vector<std::string> done;  // "product|kind|fields as given|progress"
  std::vector<std::string> checks;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;

  bool stopRequested() const override { return stop; }
  bool isProductLeftOut(std::string_view product) const override {
    return leftOut.contains(std::string(product));
  }
  void productStarted(std::string_view product) override { products.emplace_back(product); }
  void ruleDone(std::string_view, const ParsedRule& rule, std::string_view product, bool progress) override {
    std::string given;
    // Only the given fields are joined; fields past givenFieldCount stay out of the record.
    for (int i = 0; i < rule.givenFieldCount; ++i) given += (i > 0 ? "," : "") + rule.fields[i];
    done.push_back(std::string(product) + "|" + rule.kind + "|" + given + "|" + (progress ? "1" : "0"));
  }
  void lineError(std::string_view title, std::string_view text) override {
    errors.push_back(std::string(title) + ": " + std::string(text));
  }
  void includeFileWarning(std::string_view text) override { warnings.emplace_back(text); }
  std::string expandSingle(std::string_view path) override {
    std::string out(path);
    // Only a leading <$WINDIR>, nine characters long, is expanded, which is all the NoOp cases
    // need.
    if (out.starts_with("<$WINDIR>")) out.replace(0, 9, "C:\\Windows");
    return out;
  }
  bool advancedCheck(std::string_view path, std::string_view parameters) override {
    checks.push_back(std::string(path) + "|" + std::string(parameters));
    // checkAnswer lets each case decide whether the check holds.
    return checkAnswer;
  }
};

// The rule layer's own families, and a stand-in that does nothing for every
// other evaluated kind: the scan's evaluators are tested with the scan.
RuleEvaluatorTable ruleLayerEvaluators() {
  RuleEvaluatorTable table;
  // A kind gets a do-nothing evaluator when its atLeast is above zero; the rest are left to the
  // no-op and deferred registrations.
  for (const TValidTviCommand& kind : ruleKindRegistry())
    if (kind.atLeast > 0) table.add(kind.name, [](RuleContext&) {});
  registerNoOpEvaluator(table);
  registerDeferredCollectors(table);
  return table;
}

std::chrono::system_clock::time_point fixedLocalTime() {
  std::tm local{};
  local.tm_year = 2009 - 1900;
  // tm_mon counts from zero.
  local.tm_mon = 2;
  local.tm_mday = 10;
  local.tm_hour = 12;
  local.tm_min = 34;
  local.tm_sec = 56;
  // tm_isdst of -1 lets mktime decide on daylight saving, so the local time reads back as set.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

class RuleFileProcessorTest : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::vector<std::string>& lines) {
    // Each call writes a new numbered file, so paths differ between runs within one test.
    const auto path = dir.path() / ("rules" + std::to_string(++files) + ".tvi");
    std::ofstream(path, std::ios::binary) << joinTextLines(lines);
    return path;
  }
  RuleFileProcessor processor() {
    // The time function given here stamps every log line, which keeps expected log text fixed.
    return RuleFileProcessor(host, evaluators, plugins, {dir.path() / "data", "20090310", fixedLocalTime});
  }
  std::vector<std::string> run(const std::vector<std::string>& lines) {
    auto p = processor();
    p.processFile(write(lines), &collectors, RuleFileGroup::Spyware);
    // Returns the host's accumulated record; tests that run more than once clear it themselves.
    return host.done;
  }
  std::string errorsLog() {
    std::ifstream in(dir.path() / "data" / "Logs" / "Include errors.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test::TempDir dir;
  int files = 0;
  RecordingHost host;
  RuleEvaluatorTable evaluators = ruleLayerEvaluators();
  PlugInKindRegistry plugins;
  TParseParams collectors;
};

TEST_F(RuleFileProcessorTest, SkipCountRunsDownOverRuleLinesOnly) {
  const auto done =
      run({":: P1", "NoOp:skipcount=2", "File:t,a", "// comment: x", ":: P2", "File:t,b", "File:t,c"});
  // skipcount=2 passes over File:t,a and File:t,b, while the comment line and the P2 header do not
  // count; the NoOp line itself is reported with no given fields.
  EXPECT_EQ(done, (std::vector<std::string>{"P1|NoOp||1", "P2|File|t,c|1"}));
  EXPECT_EQ(host.products, (std::vector<std::string>{"P1", "P2"}));
  EXPECT_TRUE(host.checks.empty());  // an empty condition holds without a check
}

TEST_F(RuleFileProcessorTest, SkipCountAlsoRunsDownOverLeftOutProducts) {
  struct Case {
    int skip;
    std::vector<std::string> done;
  };
  // Lines of a left-out product count toward the skip: with 2 the count is used up inside Left,
  // and with 3 it also takes File:t,c. Skips of 0 and 1 record the same, because Left's lines are
  // never reported.
  const std::vector<Case> cases = {
      {2, {"P1|NoOp||1", "P2|File|t,c|1"}},
      {1, {"P1|NoOp||1", "P2|File|t,c|1"}},
      {0, {"P1|NoOp||1", "P2|File|t,c|1"}},
      {3, {"P1|NoOp||1"}},
  };
  host.leftOut = {"Left"};
  for (const auto& c : cases) {
    host.done.clear();
    const auto done = run({":: P1", "NoOp:skipcount=" + std::to_string(c.skip), ":: Left", "File:t,a",
                           "File:t,b", ":: P2", "File:t,c"});
    EXPECT_EQ(done, c.done) << "skipcount " << c.skip;
  }
}

TEST_F(RuleFileProcessorTest, NoOpTestsItsFileThroughTheAdvancedCheck) {
  struct Case {
    std::string noop;
    bool answer;
    std::string check;
    bool skipped;
  };
  // The path, after expandSingle, and the other parameters go to advancedCheck, skipcount taken
  // out of them. A true answer lets the skip take effect and a false one does not. With no
  // filename the path is empty, and without a skipcount nothing is skipped even when the check
  // holds.
  const std::vector<Case> cases = {
      {"NoOp:\"filename=<$WINDIR>\\x.exe,md5=AB,skipcount=1\"", true, "C:\\Windows\\x.exe|md5=AB", true},
      {"NoOp:\"filename=<$WINDIR>\\x.exe,md5=AB,skipcount=1\"", false, "C:\\Windows\\x.exe|md5=AB", false},
      {"NoOp:\"setenv=X:1,skipcount=1\"", true, "|setenv=X:1", true},
      {"NoOp:filename=a.exe", true, "a.exe|", false},
  };
  for (const auto& c : cases) {
    host.done.clear();
    host.checks.clear();
    host.checkAnswer = c.answer;
    const auto done = run({":: P", c.noop, "File:t,next"});
    EXPECT_EQ(host.checks, std::vector<std::string>{c.check}) << c.noop;
    EXPECT_EQ(done.size(), c.skipped ? 1u : 2u) << c.noop;
  }
}

TEST_F(RuleFileProcessorTest, ReportsUnknownKindsToTheIncludeErrorsLog) {
  // Only WinFile with no plug-in, File:onlyone, Bogus and the 0x-prefixed unknown kind are logged.
  // The File line before any header, RegyRemove, File:t,x and the failed build condition are not.
  const auto file = write({"File:t,before-any-product", ":: Prod", "WinFile:tag,x.exe", "File:onlyone",
                           "Bogus:", "RegyRemove:t,HKEY_LOCAL_MACHINE,Software", "File:t,x,build>=20100101",
                           "0x00C0FFEE:Unknown:a b"});
  processor().processFile(file, &collectors, RuleFileGroup::Spyware);
  const std::string name = file.string();
  // Each log line gives time, file path and product, then the first field in brackets when there
  // is one, and the rule ID after $; a 0x prefix supplies that ID instead of the computed one.
  EXPECT_EQ(errorsLog(), "2009-03-10 12:34:56 " + name + " | Prod (tag) [$" +
                             computeRuleId("WinFile", "tag,x.exe") + "]\n" + "2009-03-10 12:34:56 " + name +
                             " | Prod (onlyone) [$" + computeRuleId("File", "onlyone") + "]\n" +
                             "2009-03-10 12:34:56 " + name + " | Prod [$" + computeRuleId("Bogus", "") +
                             "]\n" + "2009-03-10 12:34:56 " + name + " | Prod (a) [$00C0FFEE]\n");
  const std::string warning = config::Message("WarningIncludeFile");
  ASSERT_EQ(host.warnings.size(), 1u);
  // The warning is the WarningIncludeFile message with the file path put at its %s, given once for
  // the file.
  EXPECT_EQ(host.warnings[0],
            warning.substr(0, warning.find("%s")) + name + warning.substr(warning.find("%s") + 2));
}

TEST_F(RuleFileProcessorTest, ABuiltInKindWithoutItsEvaluatorIsReportedAsUnknown) {
  // Only RegyKey has an evaluator, so File, though a built-in kind, goes to the log.
  evaluators = RuleEvaluatorTable();
  evaluators.add("RegyKey", [](RuleContext&) {});
  const auto file = write({":: Prod", "RegyKey:t,HKEY_LOCAL_MACHINE,Software,Bad", "File:t,a"});
  processor().processFile(file, &collectors, RuleFileGroup::Spyware);
  EXPECT_EQ(errorsLog(),
            "2009-03-10 12:34:56 " + file.string() + " | Prod (t) [$" + computeRuleId("File", "t,a") + "]\n");
  EXPECT_EQ(host.warnings.size(), 1u);
  // The File rule counted as unknown is still reported as done.
  EXPECT_EQ(host.done,
            (std::vector<std::string>{"Prod|RegyKey|t,HKEY_LOCAL_MACHINE,Software,Bad|1", "Prod|File|t,a|1"}));
}

TEST_F(RuleFileProcessorTest, AFileWithoutUnknownKindsWritesNoLogAndNoWarning) {
  run({":: P", "File:t,a", "RegyKey:t,HKEY_LOCAL_MACHINE,Software,Bad"});
  // Not even the Logs folder is created.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "Logs"));
  EXPECT_TRUE(host.warnings.empty());
}

TEST_F(RuleFileProcessorTest, CollectsDeferredKindsWithTheirProduct) {
  const auto done = run({":: Bad \"Quoted\" Bar", "CLSID:Bad.Band,\"bad dll.dll\"", "Interface:IBad,Bad.Band",
                         "Typelib:BadLib", "File:t,a"});
  // Each entry begins with the product in quotes, its inner quotes doubled, followed by the rule's
  // fields; the Interface entry ends in two empty fields, as the expected strings show.
  EXPECT_EQ(collectors.CLSIDRules,
            std::vector<std::string>{"\"Bad \"\"Quoted\"\" Bar\",Bad.Band,\"bad dll.dll\","});
  EXPECT_EQ(collectors.InterfaceRules,
            std::vector<std::string>{"\"Bad \"\"Quoted\"\" Bar\",IBad,Bad.Band,,"});
  EXPECT_EQ(collectors.TypelibRules, std::vector<std::string>{"\"Bad \"\"Quoted\"\" Bar\",BadLib,"});
  ASSERT_EQ(done.size(), 4u);
  EXPECT_TRUE(done[0].ends_with("|0"));  // deferred rules do not count for progress
  EXPECT_TRUE(done[3].ends_with("|1"));
}

TEST_F(RuleFileProcessorTest, ASpywareFileWithoutCollectorsIsNotProcessed) {
  auto p = processor();
  // A Spyware file needs collectors: with a null pointer the file is passed over before any header
  // is reported, while a UsageTracks file runs without them.
  p.processFile(write({":: P", "File:t,a"}), nullptr, RuleFileGroup::Spyware);
  EXPECT_TRUE(host.products.empty());
  p.processFile(write({":: P", "File:t,a"}), nullptr, RuleFileGroup::UsageTracks);
  EXPECT_EQ(host.done, std::vector<std::string>{"P|File|t,a|1"});
}

TEST_F(RuleFileProcessorTest, AnErrorInOneLineIsReportedAndTheNextLineFollows) {
  evaluators.add("File", [](RuleContext& context) {
    // Throws only for the field value "boom", so the other File lines pass.
    if (context.rule.fields.at(1) == "boom") throw std::runtime_error("it broke");
  });
  const auto done = run({":: Prod", "File:t,fine", "0x12345678:File:t,boom", "File:t,after"});
  // The error names the product, then 2 and the ID from the 0x prefix in brackets, then the
  // exception text.
  EXPECT_EQ(host.errors, std::vector<std::string>{config::Message("ScanSearchException") +
                                                  ": Prod [2 - $12345678] (it broke)"});
  // The failing rule is not reported as done, and the line after it still runs.
  EXPECT_EQ(done.size(), 2u);
}

TEST_F(RuleFileProcessorTest, CapturesAreEmptiedAtEachProductHeader) {
  std::vector<std::string> seen;
  evaluators.add("RegyValue", [&seen](RuleContext& context) { seen.push_back(context.rule.fields.at(3)); });
  auto p = processor();
  // Captures set before the file apply until the first header.
  p.state().captures = {"c0", "c1"};
  p.processFile(write({"RegyValue:t,HKEY_CURRENT_USER,Run,<$REGMATCH1>", ":: P",
                       "RegyValue:t,HKEY_CURRENT_USER,Run,<$REGMATCH1>"}),
                &collectors, RuleFileGroup::Spyware);
  // The first rule sees c1; after ":: P" the captures are empty, so <$REGMATCH1> gives an empty
  // string.
  EXPECT_EQ(seen, (std::vector<std::string>{"c1", ""}));
  EXPECT_EQ(host.done.front().substr(0, 8), "Unknown|");  // before the first header
}

TEST_F(RuleFileProcessorTest, AStopPassesOverRulesButNotHeaders) {
  // With a stop requested, rules are passed over, but headers still reach productStarted.
  host.stop = true;
  const auto done = run({":: P1", "File:t,a", ":: P2"});
  EXPECT_TRUE(done.empty());
  EXPECT_EQ(host.products, (std::vector<std::string>{"P1", "P2"}));
}

}  // namespace
}  // namespace kv::rules
