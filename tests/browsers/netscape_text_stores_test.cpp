// cookies.txt and bookmarks.html as the old Mozilla-family browsers wrote
// them.
#include "browsers/netscape_text_stores.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::browsers {
namespace {

// Times are days counted from 1899-12-30, and 1970-01-01 is day 25569. A Unix time in seconds is
// divided by 86400 and added to it.
constexpr double kUnixEpochDay = 25569;

TEST(NetscapeTextStores, CookieLinesOfSevenFieldsInSortedOrder) {
  const std::string text =
      "# Netscape HTTP Cookie File\r\n"
      "\r\n"
      "www.b.test\tFALSE\t/\tFALSE\t86400\tid\t2\r\n"
      ".a.test\tTRUE\t/x\tTRUE\t0\tsid\tone\ttoo many\r\n"
      "#HttpOnly_.a.test\tTRUE\t/\tFALSE\t172800\ttoken\tt\r\n"
      ".a.test\tTRUE\t/\tFALSE\t0\tuid\t1\n";
  const auto items = parseCookiesTxt(text, "C:\\p\\cookies.txt", TargetTimeZone{});
  // The "#" header and the blank line are skipped, and the line of eight fields is not taken.
  // "#HttpOnly_" marks a cookie, not a comment, so three items remain.
  ASSERT_EQ(items.size(), 3u);
  // Sorted by line: the HTTP-only line's "#" comes first.
  EXPECT_EQ(items[0].Host, ".a.test");
  EXPECT_EQ(items[0].Name, "token");
  // 172800 seconds are two days after 1970-01-01, and the "#HttpOnly_" prefix is not part of the
  // host.
  EXPECT_EQ(items[0].Expires, kUnixEpochDay + 2);
  EXPECT_EQ(items[1].Name, "uid");
  // An expiry of 0 stays 0 and is not turned into 1970-01-01.
  EXPECT_EQ(items[1].Expires, 0);
  EXPECT_EQ(items[2].Host, "www.b.test");
  EXPECT_EQ(items[2].Content, "2");
  // Plaintext is the whole line without its CRLF, and it is what cookiesTxtWithout matches on.
  EXPECT_EQ(items[2].Plaintext, "www.b.test\tFALSE\t/\tFALSE\t86400\tid\t2");
  // CacheFile is the path passed in, not something read from the text.
  EXPECT_EQ(items[2].CacheFile, "C:\\p\\cookies.txt");

  // Removing a cookie keeps every other line as it was, the line of eight
  // fields and the comments included.
  EXPECT_EQ(cookiesTxtWithout(text, {items[2].Plaintext}),
            "# Netscape HTTP Cookie File\r\n"
            "\r\n"
            ".a.test\tTRUE\t/x\tTRUE\t0\tsid\tone\ttoo many\r\n"
            "#HttpOnly_.a.test\tTRUE\t/\tFALSE\t172800\ttoken\tt\r\n"
            ".a.test\tTRUE\t/\tFALSE\t0\tuid\t1\n");
}

// Each H3 names the folder of the DL list that follows it, and a closing DL returns to the outer
// folder. Tag and attribute names match in any case.
TEST(NetscapeTextStores, BookmarkLinksWithTheirFolders) {
  const std::string text =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
      "<H1>Bookmarks</H1>\n"
      "<DL><p>\n"
      "    <DT><A HREF=\"http://top.test/\" ADD_DATE=\"86400\" LAST_VISIT=\"172800\" ID=\"rdf:#$1\">Top</A>\n"
      "    <DT><H3 ADD_DATE=\"1\" ID=\"rdf:#$2\">News</H3>\n"
      "    <DL><p>\n"
      "        <DT><H3>Daily</H3>\n"
      "        <DL><p>\n"
      "            <DT><a href=\"http://deep.test/\" add_date=\"0\">Deep</a>\n"
      "        </DL><p>\n"
      "        <DT><A HREF=\"http://news.test/\">News site</A>\n"
      "    </DL><p>\n"
      "    <DT><A HREF=\"http://last.test/\">Last</A>\n"
      "</DL><p>\n";
  const auto items = parseBookmarksHtml(text, TargetTimeZone{});
  struct Expected {
    const char* path;
    const char* name;
    const char* host;
  };
  const Expected expected[] = {
      {"", "Top", "http://top.test/"},
      {"News\\Daily", "Deep", "http://deep.test/"},
      {"News", "News site", "http://news.test/"},
      {"", "Last", "http://last.test/"},
  };
  // The folder headings and the folders themselves give no items, only the four links do.
  ASSERT_EQ(items.size(), std::size(expected));
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].Path, expected[i].path);
    EXPECT_EQ(items[i].Name, expected[i].name);
    EXPECT_EQ(items[i].Host, expected[i].host);
  }
  // Content carries the link's ID attribute.
  EXPECT_EQ(items[0].Content, "rdf:#$1");
  // ADD_DATE 86400 is one day after 1970-01-01, and LAST_VISIT 172800 is two days after it.
  EXPECT_EQ(items[0].Expires, kUnixEpochDay + 1);
  EXPECT_EQ(items[0].LastAccess, kUnixEpochDay + 2);
}

}  // namespace
}  // namespace kv::browsers
