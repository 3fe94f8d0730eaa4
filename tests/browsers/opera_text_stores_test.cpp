// Opera's global history (entries of three or four lines) and hotlist.
#include "browsers/opera_text_stores.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::browsers {
namespace {

// LastAccess counts days, so Unix seconds divide by 86400 and add this count; 1600000000 gives
// about 18518.52 + 25569 = 44087.52.
constexpr double kUnixEpochDay = 25569;

// Entries are three or four lines with either line ending; removing index 0 must drop all lines of
// the first entry, an empty set must give the text back unchanged, and the lines of an unfinished
// last entry are neither an item nor removed.
TEST(OperaTextStores, HistoryEntriesOfThreeOrFourLines) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t entries;
    std::string withoutFirst;
  };
  const Case cases[] = {
      {"three lines an entry",
       "One\nhttp://one.test/\n1600000000\nTwo\nhttp://two.test/\n1600000100\nThree\nhttp://three.test/\n1600000200\n", 3,
       "Two\nhttp://two.test/\n1600000100\nThree\nhttp://three.test/\n1600000200\n"},
      // The fourth line of each entry stays with it.
      {"four lines an entry", "One\r\nhttp://one.test/\r\n1600000000\r\n-1\r\nTwo\r\nhttp://two.test/\r\n1600000100\r\n9\r\n",
       2, "Two\r\nhttp://two.test/\r\n1600000100\r\n9\r\n"},
      {"a single entry of four", "One\nhttp://one.test/\n1600000000\n-1\n", 1, ""},
      // An entry cut short is none, and is left in the file.
      {"a last entry cut short", "One\nhttp://one.test/\n1600000000\nTwo\nhttp://two.test/\n", 1,
       "Two\nhttp://two.test/\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with the entry "One", so item 0 can be checked the same way for all of
    // them.
    const auto items = parseOperaHistory(c.text, TargetTimeZone{});
    ASSERT_EQ(items.size(), c.entries);
    EXPECT_EQ(items[0].Name, "One");
    EXPECT_EQ(items[0].Path, "http://one.test/");
    EXPECT_DOUBLE_EQ(items[0].LastAccess, 1600000000 / 86400.0 + kUnixEpochDay);
    EXPECT_EQ(operaHistoryWithout(c.text, {0}), c.withoutFirst);
    EXPECT_EQ(operaHistoryWithout(c.text, {}), c.text);
  }
}

// Link fields land in TCacheItem: SHORT NAME in Content, DESCRIPTION in Plaintext, CREATED in
// Expires and VISITED in LastAccess, each as days, so 86400 seconds is one day past the epoch day.
TEST(OperaTextStores, HotlistLinksWithTheirFolders) {
  const std::string text =
      "Opera Hotlist version 2.0\r\n"
      "\r\n"
      "#URL\r\n"
      "\tNAME=Top\r\n"
      "\tURL=http://top.test/\r\n"
      "\tCREATED=86400\r\n"
      "\tVISITED=172800\r\n"
      "\tSHORT NAME=t\r\n"
      "\tDESCRIPTION=The top\r\n"
      "\r\n"
      "#FOLDER\r\n"
      "\tNAME=Work\r\n"
      "\r\n"
      "#URL\r\n"
      "\tNAME=Tool\r\n"
      "\tURL=http://tool.test/?a=b\r\n"
      "\r\n"
      "-\r\n"
      "\r\n"
      "#URL\r\n"
      "\tNAME=After\r\n"
      "\tURL=http://after.test/\r\n";
  const auto items = parseOperaHotlist(text, TargetTimeZone{});
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Name, "Top");
  EXPECT_EQ(items[0].Content, "t");
  EXPECT_EQ(items[0].Plaintext, "The top");
  EXPECT_EQ(items[0].Expires, kUnixEpochDay + 1);
  EXPECT_EQ(items[0].LastAccess, kUnixEpochDay + 2);
  // A link inside a folder carries the folder name in Path and its URL in Host.
  EXPECT_EQ(items[1].Path, "Work");
  EXPECT_EQ(items[1].Host, "http://tool.test/?a=b");
  // The "-" line closes the folder, so the link after it has no folder.
  EXPECT_EQ(items[2].Path, "");
}

}  // namespace
}  // namespace kv::browsers
