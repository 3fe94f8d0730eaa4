// The JSON bookmarks of the Chromium family: links with their folders and
// the time they were added; what is no JSON is an error.
#include "browsers/chromium_bookmarks.h"

#include <gtest/gtest.h>

#include <string>

#include "browsers/sqlite_store.h"

namespace kv::browsers {
namespace {

// 13300000000000000 microseconds since 1601: 2022-06-18 04:26:40 UTC.
constexpr const char* kBookmarks = R"({
  "checksum": "0",
  "roots": {
    "bookmark_bar": {
      "children": [
        {"date_added": "13300000000000000", "id": "5", "name": "Plain", "type": "url", "url": "http://plain.test/"},
        {"children": [
           {"date_added": "0", "id": "7", "name": "Deep \"one\"", "type": "url", "url": "http://deep.test/"}
         ], "id": "6", "name": "News", "type": "folder"}
      ],
      "id": "1", "name": "Bookmarks bar", "type": "folder"
    },
    "other": {"children": [], "id": "2", "name": "Other bookmarks", "type": "folder"}
  },
  "version": 1
})";

// Only the two "url" entries become items: the folder entries and the empty "other" root give
// none. Path joins the names of the enclosing folders with a backslash.
TEST(ChromiumBookmarks, LinksWithTheirFolders) {
  const auto items = parseChromiumBookmarks(kBookmarks, TargetTimeZone{});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Name, "Plain");
  EXPECT_EQ(items[0].Host, "http://plain.test/");
  EXPECT_EQ(items[0].Path, "Bookmarks bar");
  EXPECT_EQ(items[0].DatabaseID, 5);
  // 2022-06-18 is day 44730 counted from 1899-12-30, and 04:26:40 adds 16000/86400 of a day; the
  // default TargetTimeZone{} must leave the UTC time unshifted.
  EXPECT_DOUBLE_EQ(items[0].Expires, 44730 + (4 * 3600 + 26 * 60 + 40) / 86400.0);
  EXPECT_EQ(items[1].Name, "Deep \"one\"");
  EXPECT_EQ(items[1].Path, "Bookmarks bar\\News");
  // A date_added of "0" stays 0 and is not turned into the 1601 epoch.
  EXPECT_EQ(items[1].Expires, 0);
}

TEST(ChromiumBookmarks, WhatIsNoJsonIsAnError) {
  // Empty, cut off, not JSON at all, and arrays that are opened but never closed each throw
  // StoreError.
  for (const char* text : {"", "{\"roots\": ", "not json at all", "[[[[[[[[[[[["}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parseChromiumBookmarks(text, TargetTimeZone{}), StoreError);
  }
  // "{}" is valid JSON without "roots", so it gives an empty list and no error.
  EXPECT_TRUE(parseChromiumBookmarks("{}", TargetTimeZone{}).empty());
}

}  // namespace
}  // namespace kv::browsers
