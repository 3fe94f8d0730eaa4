// The browser link entries of the "classes" installation (Windows 7, 64-bit,
// user Ann), and IELinks without the tools component.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/component_tools.h"
#include "scan/browser_link_entries.h"
#include "scan/rule_scan_fixture.h"

namespace kv::scan {
namespace {

TEST(BrowserLinkEntries, PagesOfEveryUserAndTcpIpValuesHoldingText) {
  test::Installation installation("classes");
  test::RuleScan scan{installation};
  const std::vector<rules::BrowserPageLocation> pages = {
      {'1', "HKEY_CURRENT_USER", "Software\\Microsoft\\Internet Explorer\\Main\\", "Start Page"},
      {'0', "HKCU", "Software\\Microsoft\\Internet Explorer\\Main\\", "Search Page"},
      {'0', "HKEY_LOCAL_MACHINE", "SOFTWARE\\Microsoft\\Internet Explorer\\Main\\", "Search Page"},
  };
  std::vector<std::string> got;
  for (const auto& entry : readBrowserLinkEntries(scan.context(), pages))
    got.push_back(entry.key.keyPath + "|" + entry.valueName + "|" + std::string(entry.tag) + "|" +
                  std::string(entry.replacement));
  // Empty values, missing ones and data that is no string are left out.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "\\" + std::string(test::kAnn) +
                         "\\Software\\Microsoft\\Internet Explorer\\Main|Start Page|<$REG_IESTARTPAGE>|about:blank",
                     "\\SYSTEM\\ControlSet001\\Services\\Tcpip\\Parameters|Domain|<$REG_TCPHIJACK>|",
                     "\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\"
                     "{88888888-0000-0000-0000-000000000001}|SearchList|<$REG_TCPHIJACK>|",
                 }));

  // Its link text is expanded by the tools component alone.
  scan.systemState().browserPages = pages;
  EXPECT_TRUE(scan.runRule("IELinks:evil.example").empty());

  const rules::TTVXToolsLibrary tools(KV_PROGRAM_DIR);
  if (!tools.Loaded()) GTEST_SKIP() << "the tools component is not built: " << tools.Problem();
  scan.context().tools = &tools;
  // Only the start page holds the text (without regard to case); its wanted
  // state is the blank page.
  std::vector<std::string> lines;
  for (const auto* item : scan.runRule("IELinks:EVIL.example/START"))
    lines.push_back(item->FUsage + "|" + item->FValue + "|" + std::to_string(item->FFixType == ftRegistryChange));
  EXPECT_EQ(lines, std::vector<std::string>{"IE start page|Start Page=about:blank|1"});
}

}  // namespace
}  // namespace kv::scan
