/*
 * Tests the built-in message table: its size, unique keys and fixed positions, lookup by key and
 * by index, the turning of encoded breaks into CR LF, and how a translation overrides only the
 * entries it gives text for.
 */
#include "config/messages.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace kv::config {
namespace {

TEST(Messages, HoldThreeHundredTwelveUniqueKeys) {
  const auto table = messageTable();
  std::set<std::string_view> keys;
  for (const auto& entry : table) {
    // Counting the set as well as the table catches duplicate keys, and every entry must have
    // English text.
    keys.insert(entry.key);
    EXPECT_FALSE(entry.english.empty()) << entry.key;
  }
  EXPECT_EQ(table.size(), 312u);
  EXPECT_EQ(keys.size(), 312u);
  EXPECT_EQ(table.front().key, "WarningCompatibilityBasic");
  EXPECT_EQ(table.back().key, "FileOpenCaption");
}

TEST(Messages, KeepTheTellingRowsAtTheirIndexes) {
  struct Row {
    std::size_t index;
    std::string_view key;
    std::string_view text;
  };
  // Each row is checked three ways: the key at the index, the text by index and the text by key.
  const std::vector<Row> rows = {
      {13, "WarningExceptionOccured", "An unexpected exception occured."},
      {14, "WarningIncludeUpdatesNeeded",
       "You need to install the detection updates first by using the integrated update or the manual "
       "updater."},
      {17, "WarningMissingRights", "You are probably missing rights for this action!"},
      {20, "ConfirmationRestorePoint", "Do you want to create a restore point before applying changes?"},
      {88, "ScanRescanNeeded",
       "You need to scan again after restoring recovered items to have them appear on the results list "
       "again."},
      {114, "StrUnlabeledFileset", "unlabelled fileset"},
      {118, "StrFilterText", "Textfiles"},
      {125, "NoSysDir", "Couldn't find system directory. Quitting now."},
      {216, "SearchFinished", "Search finished. The results are above."},
      {217, "SearchStart", "Please enter a valid start path into the \"new path\" field."},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(messageTable()[row.index].key, row.key);
    EXPECT_EQ(MessageByIndex(row.index), row.text) << row.key;
    EXPECT_EQ(Message(row.key), row.text);
  }
}

TEST(Messages, TurnEncodedBreaksIntoLineBreaks) {
  // The message holds encoded breaks that are handed out as CR LF; looking it up by index 12 gives
  // the same text.
  EXPECT_EQ(Message("WarningIncludeFile"),
            "There were problems in the include file %s\r\nSee 'Include errors.log' for details.");
  EXPECT_EQ(MessageByIndex(12), Message("WarningIncludeFile"));
}

TEST(Messages, LookUpKeysEndingInAColonWithIt) {
  // The colon is part of the key: the same name without it finds nothing.
  for (std::string_view key : {"UninstallInfo:", "UninstallField1:", "UninstallField2:"}) {
    EXPECT_FALSE(Message(key).empty()) << key;
    EXPECT_TRUE(Message(key.substr(0, key.size() - 1)).empty()) << key;
  }
}

TEST(Messages, UnknownKeysAndIndexesFail) {
  EXPECT_TRUE(Message("NoSuchKey").empty());
  EXPECT_TRUE(Message("nosysdir").empty());  // keys are case-sensitive
  // 312 is one past the last index, so the lookup throws rather than returning empty.
  EXPECT_THROW(MessageByIndex(312), std::out_of_range);
}

TEST(Messages, UseATranslationWhereItHasText) {
  // Three kinds of entry: plain text, empty text that falls back to English, and encoded breaks
  // that become CR LF.
  setMessageTranslation({{"StrFound", "gefunden"}, {"StrFixed", ""}, {"NoSysDir", "Zeile 1%0D%0AZeile 2"}});
  EXPECT_EQ(Message("StrFound"), "gefunden");
  EXPECT_EQ(Message("StrFixed"), "fixed");  // empty in the translation: English
  EXPECT_EQ(Message("NoSysDir"), "Zeile 1\r\nZeile 2");
  setMessageTranslation({});
  // An empty translation restores the English text.
  EXPECT_EQ(Message("StrFound"), "found");
}

}  // namespace
}  // namespace kv::config
