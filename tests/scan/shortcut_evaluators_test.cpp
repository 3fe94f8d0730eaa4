// The shortcut kinds and AutoStart over the "autostart" installation with
// shortcuts written into its desktop and startup folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/byte_view.h"
#include "platform/file_ops.h"
#include "platform/shell_link.h"
#include "scan/link_locations.h"
#include "scan/rule_scan_fixture.h"

namespace kv::scan {
namespace {

const std::string kStartup = "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\";
const std::string kPrograms = "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\";
const std::string kDesktop = "C:\\Users\\Ann\\Desktop\\";
const std::string kCommonDesktop = "C:\\Users\\Public\\Desktop\\";

class ShortcutEvaluators : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installation_ = std::make_unique<test::Installation>("autostart");
    const platform::FileOps files(installation_->target().drives());
    ASSERT_TRUE(files.createFolders(kDesktop));
    const auto link = [&](const std::string& path, const std::string& target, const std::string& arguments) {
      ASSERT_TRUE(writeShellLinkFile(files, path, {.target = target, .arguments = arguments},
                                     installation_->target().ansiCodePage()));
    };
    link(kStartup + "Evil One.lnk", "C:\\Program Files\\Evil\\evil.exe", "");
    link(kStartup + "Evil Two.lnk", "C:\\Program Files\\Evil\\evil.exe", "/quiet");
    link(kStartup + "Good.lnk", "C:\\Windows\\notepad.exe", "");
    link(kDesktop + "Evil Game.lnk", "C:\\Program Files\\Evil\\game.exe", "-full");
    link(kCommonDesktop + "Other.lnk", "C:\\Program Files\\Other\\evilhelper.exe", "");
    ASSERT_TRUE(files.createFolders(kPrograms + "Evil Group"));
    ASSERT_TRUE(files.createFolders(kPrograms + "My Evil Tools"));
    ASSERT_TRUE(files.replaceFile(kPrograms + "Evil Readme.txt", "text"));
    ASSERT_TRUE(files.replaceFile(kDesktop + "Evil Site.url", "[InternetShortcut]\r\nURL=http://evil.example/\r\n"));
  }
  static void TearDownTestSuite() { installation_.reset(); }

  std::vector<std::string> found(const std::string& rule) {
    test::RuleScan scan{*installation_};
    std::vector<std::string> out;
    for (const auto* item : scan.runRule(rule)) out.push_back(item->FFullKey);
    // Folders list their files in no particular order.
    std::sort(out.begin(), out.end());
    return out;
  }

  static inline std::unique_ptr<test::Installation> installation_;
};

TEST_F(ShortcutEvaluators, ShortcutsAreFoundByNameTargetOrLink) {
  struct Case {
    std::string rule;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      // Both startup shortcuts to the program, each under its own name.
      {"AutoStart:evil.exe,", {kStartup + "Evil One.lnk", kStartup + "Evil Two.lnk"}},
      // A file of that name is taken before any shortcut is read.
      {"AutoStart:Good.lnk,", {kStartup + "Good.lnk"}},
      {"AutoStart:EVIL.EXE,", {}},
      // By its name and the file name of the program.
      {"DesktopIcon:Evil*,game.exe", {kDesktop + "Evil Game.lnk"}},
      {"DesktopIcon:Good*,notepad.exe", {}},
      // Partial: the target contains the text; otherwise it must match whole.
      {"DesktopIconByLink:evilhelper,1", {kCommonDesktop + "Other.lnk"}},
      {"DesktopIconByLink:evilhelper,", {}},
      {"DesktopIconByLink:*evilhelper.exe,", {kCommonDesktop + "Other.lnk"}},
      {"DesktopIconByLink:EVIL.example,1", {kDesktop + "Evil Site.url"}},
      // The start-menu kind takes " 1" alone as its partial flag.
      {"StartmenuItemByLink:notepad,1", {}},
      {"StartmenuItemByLink:notepad,\" 1\"", {kStartup + "Good.lnk"}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.rule), c.expected) << c.rule;
}

TEST_F(ShortcutEvaluators, ProgramGroupsAreFoundByNameOrPart) {
  struct Case {
    std::string rule;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"PersonalGroup:\"Evil Group\",", {kPrograms + "Evil Group\\"}},
      {"PersonalGroup:\"Evil\",", {}},
      // Folders only; the empty "Common Programs" value stands for no folder.
      {"PersonalGroup:EVIL,1", {kPrograms + "Evil Group\\", kPrograms + "My Evil Tools\\"}},
      {"PersonalGroup:System32,1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.rule), c.expected) << c.rule;
}

// A link as Windows XP writes one: the link info and the strings in the
// 8-bit code page of the Windows that wrote it, no UTF-16 copy of either.
std::vector<std::uint8_t> ansiLink(std::string_view basePath, std::string_view arguments) {
  constexpr std::uint8_t kLinkClsid[] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  std::vector<std::uint8_t> link;
  platform::putLe32(link, 0x4C);
  link.insert(link.end(), std::begin(kLinkClsid), std::end(kLinkClsid));
  platform::putLe32(link, 0x02 | 0x20);  // link info, arguments; no Unicode flag
  link.resize(0x4C, 0);
  constexpr std::uint32_t kHeaderSize = 0x1C;  // without the UTF-16 offsets
  constexpr std::uint32_t kVolumeSize = 0x11;
  const auto baseAt = kHeaderSize + kVolumeSize;
  const auto suffixAt = baseAt + static_cast<std::uint32_t>(basePath.size()) + 1;
  for (std::uint32_t field : {suffixAt + 1, kHeaderSize, 1u, kHeaderSize, baseAt, 0u, suffixAt})
    platform::putLe32(link, field);
  for (std::uint32_t field : {kVolumeSize, 3u, 0u, 0x10u}) platform::putLe32(link, field);  // a fixed drive
  link.push_back(0);  // its empty label
  link.insert(link.end(), basePath.begin(), basePath.end());
  link.push_back(0);
  link.push_back(0);  // empty suffix
  platform::putLe16(link, static_cast<std::uint16_t>(arguments.size()));
  link.insert(link.end(), arguments.begin(), arguments.end());
  platform::putLe32(link, 0);  // terminal block
  return link;
}

// The XP installation's ANSI code page is 1250: "ř" is 0xF8 there, "ø" in
// 1252.
TEST(ShortcutCodePage, AnAnsiLinkReadsInTheTargetsCodePage) {
  const test::Installation installation("xp32");
  ASSERT_EQ(installation.target().ansiCodePage(), 1250u);
  const std::string folder =
      "C:\\Documents and Settings\\Carol\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch\\";
  const platform::FileOps files(installation.target().drives());
  ASSERT_TRUE(files.createFolders(folder));
  const std::vector<std::uint8_t> link =
      ansiLink("C:\\Program Files\\P\xF8\xED\x9A" "ern\xFD\\\x9Ak\xF9" "dce.exe", "/\xF8\xE1" "dek");
  ASSERT_TRUE(files.replaceFile(folder + "Pest.lnk", std::string_view(reinterpret_cast<const char*>(link.data()),
                                                                      link.size())));

  const LinkLocations locations(installation.target(), installation.scope());
  const std::vector<LinkFile>& quickLaunch = locations.list(LinkList::QuickLaunch);
  ASSERT_EQ(quickLaunch.size(), 1u);
  EXPECT_EQ(quickLaunch[0].target, "C:\\Program Files\\Příšerný\\škůdce.exe");
  EXPECT_EQ(quickLaunch[0].arguments, "/řádek");
}

}  // namespace
}  // namespace kv::scan
