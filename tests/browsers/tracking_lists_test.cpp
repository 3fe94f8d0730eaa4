// The tracking lists: which item texts a list line names, and which list
// each rule file fills.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browsers/tracking_lists.h"
#include "rules/list_file.h"
#include "support/temp_dir.h"

namespace kv::browsers {
namespace {

TEST(TrackingLists, APatternNamesWholeNamesOnly) {
  struct Case {
    const char* text;  // Host + Path of the item
    const char* line;
    bool matches;
  };
  const Case cases[] = {
      {".alpha.test/", "ALPHA.TEST=Alpha", true},
      {"SUB.alpha.test/x", "alpha.test=Alpha", true},
      // An Internet Explorer cookie: user name, at-sign, host.
      {"Cookie:bob@alpha.test/", "alpha.test=Alpha", true},
      {"http://x.test/alpha.test", "alpha.test=Alpha", true},
      {"myalpha.test/", "alpha.test=Alpha", false},
      // Equal without a path, and the host itself with one.
      {"alpha.test", "alpha.test=Alpha", true},
      {"alpha.test/", "alpha.test=Alpha", true},
      {"alpha.test/x/y", "ALPHA.test=Alpha", true},
      {"alpha.tester/", "alpha.test=Alpha", false},
      {".beta.test/", "alpha.test=Alpha", false},
      // No "=": no pattern, nothing named.
      {"alpha.test", "alpha.test", false},
      {"alpha.test", "=Alpha", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.line);
    EXPECT_EQ(matchesTrackingLine(c.text, c.line), c.matches);
  }
  EXPECT_EQ(trackingProduct("alpha.test=Alpha Ads=x"), "Alpha Ads=x");
}

TEST(TrackingLists, EachRuleFileFillsItsLists) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Includes");
  const auto write = [&](const char* name, const char* text) {
    std::ofstream(dir.path() / "Includes" / name, std::ios::binary) << rules::encodeListFile(text);
  };
  write("Cookies.tvs", "ads.test=Ads\r\n\r\nstats.test=Stats\r\n");
  write("DomainsAlpha.tvs", "bad.test=Bad\r\n");

  TrackingLists lists;
  lists.list(ctHistory).push_back("left.test=Left");
  lists.refill(dir.path());
  EXPECT_EQ(lists.list(ctCookies), (std::vector<std::string>{"ads.test=Ads", "stats.test=Stats"}));
  for (const auto store : {ctCache, ctBookmarks, ctHistory, ctPages}) {
    EXPECT_EQ(lists.list(store), std::vector<std::string>{"bad.test=Bad"}) << cacheTypeName(store);
  }

  write("Domains.tvs", "first.test=First\r\n");
  std::filesystem::remove(dir.path() / "Includes" / "Cookies.tvs");
  lists.refill(dir.path());
  EXPECT_TRUE(lists.list(ctCookies).empty());
  EXPECT_EQ(lists.list(ctBookmarks), (std::vector<std::string>{"first.test=First", "bad.test=Bad"}));
}

}  // namespace
}  // namespace kv::browsers
