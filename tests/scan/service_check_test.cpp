// The service check over the "services" installation (its control set in
// use is the second): which installed services a listed entry matches, the
// result each match gives, and a scan that changes nothing.
#include "scan/service_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "config/messages.h"
#include "rules/list_file.h"
#include "rules/text_lines.h"
#include "rules/usage_tags.h"
#include "scan/installed_services.h"
#include "scan/rule_scan_fixture.h"
#include "scan/service_actions.h"

namespace kv::scan::test {
namespace {

// Fixture for the service check tests: each test writes its list files into its own temporary
// folder and runs the check against the one installation shared by the whole suite.
class ServiceCheck : public ::testing::Test {
 protected:
  // The installation is built once per suite and only read. TheScanChangesNothing checks that the
  // scan leaves its SYSTEM hive byte for byte as it was, which is what lets every test share it.
  static void SetUpTestSuite() { installation_ = std::make_unique<Installation>("services"); }
  static void TearDownTestSuite() { installation_.reset(); }

  // With this table entry, an ImagePath value written with <$SYSDIR> expands to
  // C:\Windows\System32. Only `scan` gets it; a RuleScan made inside a test must add it again.
  ServiceCheck() { scan.tables.addSingle("<$SYSDIR>", "C:\\Windows\\System32"); }

  // Binary mode keeps the encoded list file exactly as encodeListFile produced it. The file is
  // named by `name` inside the includes folder, the folder passed to runServiceCheck.
  void writeList(const char* name, const std::vector<std::string>& lines) {
    std::ofstream(includes.path() / name, std::ios::binary) << rules::encodeListFile(rules::joinTextLines(lines));
  }
  // The key names of the services the check reported.
  std::vector<std::string> run() {
    // Each status is flattened to "title|text|severity", so a test can compare the whole sequence
    // with one EXPECT_EQ.
    calls.status = [this](const std::string& title, const std::string& text, TMyScanResultStatus severity) {
      statuses.push_back(title + "|" + text + "|" + std::to_string(severity));
    };
    runServiceCheck(scan.context(), includes.path(), calls);
    std::vector<std::string> keys;
    // A result's FValue holds the service's key name, for example "EvilSvc" (see
    // AMatchIsAServiceKeyResultThatCarriesTheActions).
    for (int i = 0; i < scan.results.Count(); ++i) keys.push_back(scan.results.Items(i).FValue);
    return keys;
  }

  static inline std::unique_ptr<Installation> installation_;
  RuleScan scan{*installation_};
  kv::test::TempDir includes;
  ServiceCheckCalls calls;
  std::vector<std::string> statuses;
};

// With only AlphaServices.tvs present, the check reports nothing and raises exactly one status, an
// error.
TEST_F(ServiceCheck, WithoutServicesTvsTheScanSaysSo) {
  writeList("AlphaServices.tvs", {"[Any]", "Product=Everything"});
  EXPECT_TRUE(run().empty());
  EXPECT_EQ(statuses, std::vector<std::string>{config::Message("WarningBadServiceTitle") + "|" +
                                               config::Message("WarningBadServiceFileMissing") + "|" +
                                               std::to_string(srsError)});
}

// Entries of both files are reported, those of Services.tvs first.
TEST_F(ServiceCheck, AlphaServicesAddsItsEntries) {
  writeList("Services.tvs", {"[Evil]", "Keyname=EvilSvc", "Product=Evil"});
  writeList("AlphaServices.tvs", {"[Driver]", "Keyname=evildrv", "Product=Driver"});
  EXPECT_EQ(run(), (std::vector<std::string>{"EvilSvc", "evildrv"}));
  EXPECT_TRUE(statuses.empty());
}

// Each case writes a single entry whose Product line comes before the values under test.
TEST_F(ServiceCheck, WhichServicesAnEntryMatches) {
  struct Case {
    std::vector<std::string> values;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {{"Keyname=EvilSvc"}, {"EvilSvc"}},
      {{"DisplayName=Evil*"}, {"EvilSvc"}},  // not the stale copy in the set not in use
      {{"DisplayName=evil update*"}, {}},    // names compare with regard to case
      {{"DisplayName=evildrv"}, {"evildrv"}},  // no display name: the key name
      {{"Keyname="}, {}},                    // present but empty: only an empty name
      {{"Keyname=Tcpip"}, {}},               // a key without "Type" is no service
      {{"ObjectName=LocalSystem"}, {"EvilSvc", "GoodSvc"}},
      {{"Description=Keeps*", "ObjectName=Local*"}, {"EvilSvc"}},
      {{"ImagePath=<$SYSDIR>\\EVILSVC.EXE"}, {"EvilSvc"}},  // the file named, without regard to case
      {{"ImagePath=%systemroot%\\*\\evilsvc.exe"}, {"EvilSvc"}},  // the image path as stored
      {{"ImagePath=<$SYSDIR>\\svchost.exe"}, {"Netsvc"}},        // "...\system32\svchost" runs svchost.exe
      {{"ImagePath=C:\\Windows\\system32\\drivers\\evildrv.sys"}, {"evildrv"}},
      {{"ImagePath=C:\\Program Files\\Good\\good.exe"}, {"GoodSvc"}},  // without quotes and arguments
      {{"ImagePath=<regexpr>odd\\.exe$"}, {"OddSvc"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines{"[Entry]", "Product=Test"};
    lines.insert(lines.end(), c.values.begin(), c.values.end());
    writeList("Services.tvs", lines);
    // A fresh RuleScan per case keeps results of earlier cases out of the count. It needs its own
    // <$SYSDIR> entry because only the fixture's `scan` has one.
    RuleScan fresh(*installation_);
    fresh.tables.addSingle("<$SYSDIR>", "C:\\Windows\\System32");
    runServiceCheck(fresh.context(), includes.path(), calls);
    std::vector<std::string> keys;
    for (int i = 0; i < fresh.results.Count(); ++i) keys.push_back(fresh.results.Items(i).FValue);
    // The first value of the case names the case that failed.
    EXPECT_EQ(keys, c.keys) << c.values.front();
  }
}

// An entry with AdvFileParams matches only when the advancedCheck callback exists and returns
// true.
TEST_F(ServiceCheck, AdvancedParametersAskTheCheckForTheServicesFile) {
  writeList("Services.tvs", {"[Evil]", "ImagePath=*evilsvc.exe", "AdvFileParams=size:15", "Product=Evil"});
  EXPECT_TRUE(run().empty()) << "nobody can check the parameters";

  std::vector<std::string> asked;
  bool answer = false;
  // The path passed here is the service's file, not the raw image path:
  // "%systemroot%\system32\evilsvc.exe" reaches the callback as "C:\Windows\system32\evilsvc.exe".
  calls.advancedCheck = [&](std::string_view path, std::string_view parameters) {
    asked.push_back(std::string(path) + "|" + std::string(parameters));
    return answer;
  };
  EXPECT_TRUE(run().empty());
  answer = true;
  EXPECT_EQ(run(), std::vector<std::string>{"EvilSvc"});
  EXPECT_EQ(asked.back(), "C:\\Windows\\system32\\evilsvc.exe|size:15");
}

// Action words are kept in a fixed order whatever order the list gives them: "renamefile manual
// terminate" is recorded as "terminate,manual,renamefile". Words in another case, such as
// "Manual", are dropped.
TEST_F(ServiceCheck, AMatchIsAServiceKeyResultThatCarriesTheActions) {
  struct Case {
    const char* actions;
    const char* recorded;
  };
  const Case cases[] = {
      {"stop,deactivate,deletefile", "stop,deactivate,deletefile"},
      {"renamefile manual terminate", "terminate,manual,renamefile"},
      {"Manual", ""},  // action words compare with regard to case
      {"", ""},
  };
  for (const Case& c : cases) {
    writeList("Services.tvs", {"[Evil]", "Keyname=EvilSvc", "Product=Trojan Evil", std::string("Actions=") + c.actions});
    RuleScan fresh(*installation_);
    runServiceCheck(fresh.context(), includes.path(), calls);
    // ASSERT stops the case before Items(0) is read from an empty result list.
    ASSERT_EQ(fresh.results.Count(), 1) << c.actions;
    const TMyScanResult& item = fresh.results.Items(0);
    EXPECT_EQ(item.InfoValue(kServiceActionsInfo), c.recorded) << c.actions;
    // Parsing the recorded text gives the same actions as parsing the listed text, so the recorded
    // form loses nothing the parser sees.
    EXPECT_EQ(parseServiceActions(c.recorded), parseServiceActions(c.actions)) << c.actions;
    EXPECT_EQ(item.FProduct, "Trojan Evil");
    EXPECT_EQ(item.FUsage, rules::usageText("<$REG_SERVICE>"));
    EXPECT_EQ(item.FRootKey, platform::RegRoot::LocalMachine);
    // The key is under ControlSet002 because the control set in use in this installation is the
    // second.
    EXPECT_EQ(item.FKey, "\\SYSTEM\\ControlSet002\\Services\\");
    EXPECT_EQ(item.FValue, "EvilSvc");
    EXPECT_EQ(item.FFixType, ftRegistryKey);
    EXPECT_EQ(item.FMainType, mtTarvex);
    EXPECT_TRUE(item.FChecked);
    EXPECT_EQ(item.InfoValue("RootKey"), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(item.InfoValue("Path"), "\\SYSTEM\\ControlSet002\\Services\\");
    EXPECT_EQ(item.InfoValue("Key"), "EvilSvc");
    EXPECT_EQ(item.InfoValue("Action"), "KeyDelete");
    EXPECT_EQ(item.InfoValue("AccessBits"), "32");
  }
}

// "Keyname=*" with every action word matches all five services. The hive bytes and the service's
// file are still unchanged afterwards, so the actions are recorded on the results and not carried
// out.
TEST_F(ServiceCheck, TheScanChangesNothing) {
  const fs::path hive = installation_->drive() / "Windows" / "System32" / "config" / "SYSTEM";
  // Each call reopens the hive and reads it whole, so `before` and the later read are independent
  // snapshots.
  const auto bytes = [&] {
    std::ifstream in(hive, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  const auto before = bytes();
  writeList("Services.tvs", {"[Evil]", "Keyname=*", "Product=Everything",
                             "Actions=stop,terminate,deactivate,manual,deletefile,renamefile"});
  EXPECT_EQ(run().size(), 5u);
  EXPECT_EQ(bytes(), before);
  EXPECT_TRUE(fs::exists(installation_->drive() / "Windows" / "System32" / "evilsvc.exe"));
}

// The test builds its own installation because it is not part of the ServiceCheck fixture.
TEST(ServiceFileName, TheFileAServiceRuns) {
  Installation installation("services");
  struct Case {
    const char* imagePath;
    const char* file;
  };
  const Case cases[] = {
      {"%SystemRoot%\\system32\\evilsvc.exe", "C:\\Windows\\system32\\evilsvc.exe"},
      {"system32\\drivers\\evildrv.sys", "C:\\Windows\\system32\\drivers\\evildrv.sys"},
      {"\\SystemRoot\\System32\\drivers\\x.sys", "C:\\Windows\\System32\\drivers\\x.sys"},
      {"\\??\\D:\\Evil\\x.sys", "D:\\Evil\\x.sys"},
      {"\"C:\\Program Files\\Good\\good.exe\" /service", "C:\\Program Files\\Good\\good.exe"},
      {"C:\\Program Files\\Evil\\evil.EXE -k run", "C:\\Program Files\\Evil\\evil.EXE"},
      {"%SystemRoot%\\System32\\svchost", "C:\\Windows\\System32\\svchost.exe"},
      {"%SystemRoot%\\system32\\svchost.exe -k netsvcs", "C:\\Windows\\system32\\svchost.exe"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(serviceFileName(installation.target(), c.imagePath), c.file) << c.imagePath;
  // The host file name matches without regard to case, in System32 or SysWOW64.
  for (const char* host : {"C:\\Windows\\System32\\SVCHOST.EXE", "C:\\Windows\\SysWOW64\\svchost.exe"})
    EXPECT_TRUE(isSharedServiceHost(installation.target(), host)) << host;
  // A svchost.exe outside the Windows folder, a longer file name, or an empty path is not the
  // shared host.
  for (const char* other : {"C:\\Evil\\svchost.exe", "C:\\Windows\\System32\\svchost.exe_old", ""})
    EXPECT_FALSE(isSharedServiceHost(installation.target(), other)) << other;
}

}  // namespace
}  // namespace kv::scan::test
