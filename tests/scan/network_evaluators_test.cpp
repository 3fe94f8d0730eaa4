// HostRedirect over the hosts file of the "autostart" installation and
// Winsock over the catalogues of the "classes" and "xp32" installations.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "scan/rule_scan_fixture.h"
#include "scan/winsock_catalog.h"

namespace kv::scan {
namespace {

namespace fs = std::filesystem;

// One rule and the "key=value file" text expected for each of its results, in the scan's order.
struct Case {
  std::string rule;
  std::vector<std::string> expected;
};

class NetworkEvaluators : public ::testing::Test {
 protected:
  // Each call uses its own RuleScan, so nothing left by one rule reaches the next.
  std::vector<std::string> found(test::Installation& installation, const std::string& rule) {
    test::RuleScan scan(installation);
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
  // With 0 the file field must match the provider file whole, while with 1 the partial
  // "system32\evilsp" is enough and is what the result shows; a name pattern that fits no provider
  // with that file gives nothing.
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

// The XP installation's ANSI code page is 1250, where "ř" is 0xF8 ("ø" in
// 1252): a provider file named in it is found by its name.
TEST_F(NetworkEvaluators, WinsockReadsProviderFilesInTheTargetsCodePage) {
  // The provider file is written as bytes in the target's code page rather than UTF-8, so the scan
  // has to convert it.
  const std::string_view file = "%SystemRoot%\\system32\\p\xF8\xED\x9A" "ern\xFD.dll";
  std::vector<std::uint8_t> item(file.begin(), file.end());
  // Zero padding up to 376 bytes puts the name where the parser reads it, as the WinsockCatalog
  // test below shows with 'X' at that offset.
  item.resize(376, 0);
  const std::vector<std::uint8_t> name = platform::utf8ToUtf16LeBytes("Pest Provider");
  item.insert(item.end(), name.begin(), name.end());
  // Two zero bytes end the UTF-16 name.
  item.resize(item.size() + 2, 0);
  std::string hex;
  for (std::uint8_t byte : item) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02x,", byte);
    hex += digits;
  }
  // The last comma is dropped so the bytes form a comma-separated "hex:" list in the .reg text.
  hex.pop_back();
  test::Installation installation("xp32", [&](const fs::path& description) {
    std::ofstream(description / "system.reg", std::ios::binary | std::ios::app)
        << "\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet002\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\"
           "Catalog_Entries\\000000000001]\r\n\"PackedCatalogItem\"=hex:"
        << hex << "\r\n";
  });
  // The code page is checked first so the cases below really test 1250 and not 1252.
  ASSERT_EQ(installation.target().ansiCodePage(), 1250u);
  const std::vector<Case> cases = {
      {"Winsock:,0,příšerný.dll", {"=0 příšerný.dll"}},
      {"Winsock:,1,system32\\PŘÍŠERNÝ", {"=1 system32\\PŘÍŠERNÝ"}},
      {"Winsock:,0,pøíšerný.dll", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(installation, c.rule), c.expected) << c.rule;
}

TEST(WinsockCatalog, PackedItemsTooShortForTheProtocolNameAreRefused) {
  // With 378 bytes, 'C' at 0 and 'X' at 376 come back as the library path "C" and the name "X";
  // cut to 377 bytes the item is refused.
  std::vector<std::uint8_t> item(378, 0);
  item[0] = 'C';
  item[376] = 'X';
  const auto provider = parsePackedCatalogItem(item, 1252);
  ASSERT_TRUE(provider);
  EXPECT_EQ(provider->libraryPath, "C");
  EXPECT_EQ(provider->name, "X");
  item.resize(377);
  EXPECT_FALSE(parsePackedCatalogItem(item, 1252));
}

}  // namespace
}  // namespace kv::scan
