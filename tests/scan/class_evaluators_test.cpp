// The class, browser-extension and uninstall kinds and the deferred class,
// interface and type library passes over the "classes" installation
// (Windows 7, 64-bit, user Ann).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/com_passes.h"
#include "scan/rule_scan_fixture.h"

namespace kv::scan {
namespace {

using test::kAnn;
using Results = std::vector<const TMyScanResult*>;

constexpr const char* kEvilClass = "{11111111-0000-0000-0000-000000000001}";

std::vector<std::string> fullKeysOf(const Results& results) {
  std::vector<std::string> out;
  for (const auto* item : results) out.push_back(item->FFullKey);
  return out;
}

class ClassEvaluators : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { installation_ = std::make_unique<test::Installation>("classes"); }
  static void TearDownTestSuite() { installation_.reset(); }

  ClassEvaluators() { protectControlPanel(); }
  // Each rule in a scan of its own: the results list takes a key once.
  std::vector<std::string> found(const std::string& rule) {
    scan = std::make_unique<test::RuleScan>(*installation_);
    protectControlPanel();
    return fullKeysOf(scan->runRule(rule));
  }
  void protectControlPanel() {
    scan->systemState().protectedClassIds.Load({"{21EC2020-3AEA-1069-A2DD-08002B30309D}=Control Panel"});
  }

  static inline std::unique_ptr<test::Installation> installation_;
  std::unique_ptr<test::RuleScan> scan = std::make_unique<test::RuleScan>(*installation_);
};

const std::string kMachine = "HKEY_LOCAL_MACHINE\\SOFTWARE\\";
// Keys of the 32-bit view show no " [64bit]"; they are read below Wow6432Node.
// Keys below SOFTWARE\Classes that Wow6432Node does not redirect are one key
// in both views: found once, 32-bit.
const std::string kClass32 = kMachine + "Classes\\CLSID\\" + kEvilClass;
const std::string kClass64 = kClass32 + " [64bit]";

TEST_F(ClassEvaluators, RootClassFollowsCurrentVersionsOnceAndReportsTheirClassAndHelper) {
  // The two classes name each other as current version: each is reported once.
  EXPECT_EQ(found("RootClass:EvilApp.Helper"),
            (std::vector<std::string>{
                kMachine + "Classes\\EvilApp.Helper",
                kMachine + "Classes\\EvilApp.Helper.2",
                kClass32,
                kMachine + "Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\" + kEvilClass,
            }));
  EXPECT_TRUE(found("RootClass:NoSuch.Class").empty());
}

TEST_F(ClassEvaluators, BrowserHelperFindsEntriesByOwnNameOrByClassNameExactly) {
  const std::string bho = kMachine + "Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\" + kEvilClass;
  struct Case {
    std::string rule;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      // By the class's name: the helper and its class; the protected class
      // of the same name is passed over.
      {"BrowserHelper:\"Evil Helper Class\"", {bho, kClass32, bho + " [64bit]", kClass64}},
      // Exact and case-sensitive without a mode prefix.
      {"BrowserHelper:\"evil helper class\"", {}},
      {"BrowserHelper:\"<wc>evil helper*\"", {bho, kClass32, bho + " [64bit]", kClass64}},
      // By its own default value: the explorer bar alone.
      {"BrowserHelper:\"Quiet Bar\"",
       {kMachine + "Microsoft\\Internet Explorer\\Explorer Bars\\{11111111-0000-0000-0000-000000000002}"}},
      // A toolbar in a user hive is a value.
      {"BrowserHelper:EvilToolbar",
       {"HKEY_USERS\\" + std::string(kAnn) +
        "\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar\\{11111111-0000-0000-0000-000000000003}"}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.rule), c.expected) << c.rule;
}

TEST_F(ClassEvaluators, BrowserHelperExReportsAMissingServerOnlyWhenAsked) {
  const std::string bars = kMachine + "Microsoft\\Internet Explorer\\Explorer Bars\\";
  const std::string quiet = "{11111111-0000-0000-0000-000000000002}";
  EXPECT_EQ(found("BrowserHelperEx:Quiet*,"), (std::vector<std::string>{bars + quiet, kMachine + "Classes\\CLSID\\" + quiet}));
  EXPECT_TRUE(found("BrowserHelperEx:Quiet*,size=1").empty());
  EXPECT_EQ(found("BrowserHelperEx:Quiet*,\"size=1,flagifnofile=1\"").size(), 2u);

  // An existing server passes the advanced check with the flags taken out.
  const auto withFile = found("BrowserHelperEx:\"Evil Helper*\",\"flagfile=1,size=1\"");
  ASSERT_FALSE(withFile.empty());
  EXPECT_EQ(withFile.back(), "C:\\Windows\\evil.dll");
  ASSERT_FALSE(scan->advancedChecks.empty());
  EXPECT_EQ(scan->advancedChecks.back(), "C:\\Windows\\evil.dll|size=1");
}

TEST_F(ClassEvaluators, RegistrationKindsFindTheirEntries) {
  struct Case {
    std::string rule;
    std::vector<std::string> expected;
  };
  const std::string units = kMachine + "Microsoft\\Code Store Database\\Distribution Units\\";
  const std::string unit = "{66666666-0000-0000-0000-000000000001}";
  const std::vector<Case> cases = {
      {"ProtocolFilter:Evil*,{11111111*",
       {kMachine + "Classes\\Protocols\\Filter\\text/evil", kClass32}},
      {"ProtocolFilter:Evil*,{22222222*", {}},
      {"IEExtension:\"evil search\"",
       {kMachine + "Microsoft\\Internet Explorer\\Extensions\\{77777777-0000-0000-0000-000000000001} [64bit]"}},
      {"IEExtension:Lookup", {kMachine + "Microsoft\\Internet Explorer\\MenuExt\\&Evil Lookup [64bit]"}},
      // The unit and the one of its files that exists.
      {"CodeStoreDB:evil.example",
       {units + unit + " [64bit]", "C:\\Windows\\Downloaded Program Files\\evil.ocx"}},
      {"ModuleUsage:windows/EVIL",
       {kMachine + "Microsoft\\Windows\\CurrentVersion\\ModuleUsage\\C:/Windows/evil.dll [64bit]",
        units + unit + " [64bit]"}},
      // By the subkey's name, or by the default value of an application ID.
      {"AppID:EVILSVC.EXE,", {kMachine + "Classes\\AppID\\evilsvc.exe"}},
      {"AppID:none.exe,EvilService",
       {kMachine + "Classes\\AppID\\{55555555-0000-0000-0000-000000000001}"}},
      {"AppID:none.exe,evilservice", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.rule), c.expected) << c.rule;
}

TEST_F(ClassEvaluators, UninstallEntriesByKeyAndByName) {
  const std::string machine = kMachine + "Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  const std::string user =
      "HKEY_USERS\\" + std::string(kAnn) + "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  struct Case {
    std::string rule;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"UninstallByKey:evilapp,", {machine + "EvilApp [64bit]"}},
      {"UninstallByKey:Evil,1", {user + "EvilUser", machine + "EvilApp [64bit]"}},
      {"UninstallByKey:evil,1", {}},
      {"UninstallByName:\"Evil App 2.0\",", {machine + "EvilApp [64bit]"}},
      {"UninstallByName:\"evil app 2.0\",", {}},
      {"UninstallByName:\"Evil App\",1", {user + "EvilUser", machine + "EvilApp [64bit]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.rule), c.expected) << c.rule;
}

TEST_F(ClassEvaluators, DeferredPassesWalkTheClassRegistrationsOnce) {
  rules::TParseParams collected;
  // As the rule-file processor collects them: fields re-joined as comma text.
  collected.CLSIDRules = {"\"First\",\"evil helper class\"", "\"Second\",\"Evil Helper Class\"",
                          "\"Bar\",\"Quiet Bar\",gone\\bar"};
  collected.InterfaceRules = {"\"Ifc\",IEvil,PSFactoryBuffer,EvilLib", "\"Other\",IEvilOther,OtherFactory"};
  collected.TypelibRules = {"\"Lib\",evillib"};
  int advanced = 0;
  std::vector<std::string> statuses;
  runComPasses(
      scan->context(), scan->systemState(), collected, [&](int steps) { advanced += steps; },
      [&](const std::string& text) { statuses.push_back(text); });

  std::vector<std::string> got;
  for (int i = 0; i < scan->results.Count(); ++i)
    got.push_back(scan->results.Items(i).FProduct + " " + scan->results.Items(i).FFullKey + scan->results.Items(i).FCount);
  const std::string classes = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\";
  EXPECT_EQ(got, (std::vector<std::string>{
                     // The first rule of a name wins; the protected class is skipped.
                     "First " + classes + "CLSID\\" + kEvilClass + " (evil helper class)",
                     "Bar " + classes + "CLSID\\{11111111-0000-0000-0000-000000000002} (C:\\Gone\\bar.dll)",
                     "Ifc " + classes + "Interface\\{33333333-0000-0000-0000-000000000001}",
                     "Lib " + classes + "TypeLib\\{44444444-0000-0000-0000-000000000001}",
                 }));
  EXPECT_EQ(advanced, 6);
  ASSERT_FALSE(statuses.empty());
  EXPECT_NE(statuses.front().find("\\SOFTWARE\\Classes\\CLSID\\"), std::string::npos);
}

}  // namespace
}  // namespace kv::scan
