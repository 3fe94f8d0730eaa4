// The shortcut kinds and AutoStart over the "autostart" installation with
// shortcuts written into its desktop and startup folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/shell_link.h"
#include "scan/rule_scan_fixture.h"
#include "scan/system_evaluators.h"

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
      ASSERT_TRUE(writeShellLinkFile(files, path, {.target = target, .arguments = arguments}));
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
    SystemScanState state;
    registerSystemEvaluators(scan.evaluators(), scan.context(), state);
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

}  // namespace
}  // namespace kv::scan
