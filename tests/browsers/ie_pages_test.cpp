// Internet Explorer's start and search pages on a built 64-bit installation
// with two users: each user's own values come from that user's hive, the
// machine's from both registry views.
#include "browsers/ie_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/windows_target.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"

namespace kv::browsers {
namespace {

using platform::RegRoot;

constexpr const char* kAlice = "S-1-5-21-5555555555-6666666666-7777777777-1001";
constexpr const char* kBob = "S-1-5-21-5555555555-6666666666-7777777777-1002";

const std::vector<std::string> kPageList = {
    "0|HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main\\Start Page",
    "1|HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\SearchUrl\\@",
    // A number, not a page.
    "1|HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main\\Default_Search_URL",
    "0|HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Main\\Start Page",
    // Empty: no page.
    "1|HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Main\\Search Page",
    "0|HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Main\\Missing",
    // No root this registry knows.
    "0|HKEY_ELSEWHERE\\Software\\Start Page",
    "broken",
};

TBrowserProfile ieProfile(const std::string& name, const std::string& sid) {
  TBrowserProfile profile;
  profile.BrowserType = bInternetExplorer;
  profile.ProfileName = name;
  profile.ProfileLocation = "HKU\\" + sid + "\\";
  return profile;
}

TEST(IePages, EachUserReadsHisOwnHiveAndTheMachineInBothViews) {
  test::TempDir dir;
  test::copyBuiltInstallation(test::imageDescription("browsers"), dir.path() / "C");
  // Alice plays the current user: Bob's pages must still come from Bob.
  const platform::WindowsTarget target(platform::TargetOptions{dir.path() / "C", {}, "Alice", dir.path() / "copies"});

  struct Expected {
    std::string name;
    std::string path;
    std::string content;
    RegRoot root;
    std::uint8_t bits;
  };
  const auto expected = [](const std::string& user) {
    return std::vector<Expected>{
        {"Start Page", "Software\\Microsoft\\Internet Explorer\\Main", "http://" + user + ".example/home",
         RegRoot::CurrentUser, 0},
        {"", "Software\\Microsoft\\Internet Explorer\\SearchUrl", "http://" + user + ".example/find?q=%s",
         RegRoot::CurrentUser, 0},
        {"Start Page", "SOFTWARE\\Microsoft\\Internet Explorer\\Main", "http://machine32.example/",
         RegRoot::LocalMachine, 32},
        {"Start Page", "SOFTWARE\\Microsoft\\Internet Explorer\\Main", "http://machine64.example/",
         RegRoot::LocalMachine, 64},
    };
  };
  for (const auto& [user, sid] : {std::pair{"alice", kAlice}, std::pair{"bob", kBob}}) {
    const auto items = readIePages(target.registry(), ieProfile(user, sid), kPageList);
    const auto want = expected(user);
    ASSERT_EQ(items.size(), want.size()) << user;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(items[i].Name, want[i].name) << user << " " << i;
      EXPECT_EQ(items[i].Path, want[i].path) << user << " " << i;
      EXPECT_EQ(items[i].Content, want[i].content) << user << " " << i;
      EXPECT_EQ(items[i].Tag, static_cast<std::uint32_t>(want[i].root)) << user << " " << i;
      EXPECT_EQ(items[i].AccessBits, want[i].bits) << user << " " << i;
    }
    EXPECT_EQ(items[1].Plaintext, "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\SearchUrl\\@");
  }
  // A profile that names no user key has no user pages, only the machine's.
  auto stray = ieProfile("nobody", kAlice);
  stray.ProfileLocation = "C:\\Users\\Nobody\\";
  EXPECT_EQ(readIePages(target.registry(), stray, kPageList).size(), 2u);
}

}  // namespace
}  // namespace kv::browsers
