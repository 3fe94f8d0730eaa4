// HostRedirect over the hosts file of the "autostart" installation and
// Winsock over the catalogue of the "classes" installation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/rule_scan_fixture.h"
#include "scan/system_evaluators.h"
#include "scan/winsock_catalog.h"

namespace kv::scan {
namespace {

struct Case {
  std::string rule;
  std::vector<std::string> expected;
};

class NetworkEvaluators : public ::testing::Test {
 protected:
  std::vector<std::string> found(test::Installation& installation, const std::string& rule) {
    test::RuleScan scan(installation);
    SystemScanState state;
    registerSystemEvaluators(scan.evaluators(), scan.context(), state);
    std::vector<std::string> out;
    for (const auto* item : scan.runRule(rule)) out.push_back(item->FKey + "=" + item->FValue + " " + item->FFilename);
    return out;
  }
};

TEST_F(NetworkEvaluators, HostRedirectSearchesLocalEntriesOnlyWhenTheRuleAsks) {
  test::Installation installation("autostart");
  const std::string hosts = " C:\\Windows\\System32\\drivers\\etc\\hosts";
  const std::vector<Case> cases = {
      {"HostRedirect:bank.example", {"bank.example=1.2.3.4" + hosts}},
      {"HostRedirect:*.example", {"bank.example=1.2.3.4" + hosts}},
      {"HostRedirect:bank.example,9.9.9.9", {}},
      {"HostRedirect:ads.example", {}},
      {"HostRedirect:ads.example,0.0.0.0", {"ads.example=0.0.0.0" + hosts}},
      {"HostRedirect:ads.example,127.0.0.1", {"ads.example=0.0.0.0" + hosts}},
      {"HostRedirect:ads.example,,killlocal", {"ads.example=0.0.0.0" + hosts}},
      {"HostRedirect:commented.example,,killlocal", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(installation, c.rule), c.expected) << c.rule;
}

TEST_F(NetworkEvaluators, WinsockFindsProvidersByNameOrFile) {
  test::Installation installation("classes");
  const std::vector<Case> cases = {
      {"Winsock:,0,evilsp.dll", {"=0 evilsp.dll"}},
      {"Winsock:,0,evilsp", {}},
      {"Winsock:,1,system32\\evilsp", {"=1 system32\\evilsp"}},
      // Blanks separate fields: a name with blanks is quoted.
      {"Winsock:\"Evil Layered*\",0,", {"Evil Layered*=0 "}},
      {"Winsock:MSAFD*,0,evilsp.dll", {}},
      {"Winsock:\"Evil Name Resolver\",0,evilns.dll", {"Evil Name Resolver=0 evilns.dll"}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(installation, c.rule), c.expected) << c.rule;
}

TEST(WinsockCatalog, PackedItemsTooShortForTheProtocolNameAreRefused) {
  std::vector<std::uint8_t> item(378, 0);
  item[0] = 'C';
  item[376] = 'X';
  const auto provider = parsePackedCatalogItem(item);
  ASSERT_TRUE(provider);
  EXPECT_EQ(provider->libraryPath, "C");
  EXPECT_EQ(provider->name, "X");
  item.resize(377);
  EXPECT_FALSE(parsePackedCatalogItem(item));
}

}  // namespace
}  // namespace kv::scan
