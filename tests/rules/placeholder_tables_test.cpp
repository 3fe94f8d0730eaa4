// The placeholder tables as data, their text form, the two expansions and
// the usage texts, on tables made by hand.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "rules/placeholder_expansion.h"
#include "rules/placeholder_tables.h"
#include "rules/usage_tags.h"

namespace kv::rules {
namespace {

using Texts = std::vector<std::string>;

TEST(PlaceholderValues, LoseDoubledAndTrailingBackslashes) {
  struct Case {
    const char* value;
    const char* stored;
  };
  // Doubled backslashes collapse and trailing ones go, except a UNC path's leading pair; three
  // leading backslashes become two, and the empty value stays empty.
  const Case cases[] = {
      {"C:\\Windows\\", "C:\\Windows"},
      {"C:\\\\Users\\\\\\Bob\\\\", "C:\\Users\\Bob"},
      {"C:\\", "C:"},
      {"\\\\server\\\\share\\", "\\\\server\\share"},  // a UNC path keeps its leading pair
      {"\\\\\\server\\share", "\\\\server\\share"},
      {"relative\\name", "relative\\name"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(normalisePlaceholderValue(c.value), c.stored) << c.value;
}

TEST(PlaceholderTables, MultiValuesAreSortedAndDistinctWithoutRegardToCase) {
  PlaceholderTables tables;
  tables.addMultiName("<$COMMONMUSIC>");
  // The values mix spellings, a trailing backslash, an empty value, non-ASCII letters, '<' and a
  // line break.
  for (const char* value : {"C:\\Users\\Bob", "c:\\users\\alice\\", "C:\\USERS\\BOB\\", "", "C:\\Users\\Ärne",
                            "C:\\users\\ärne", "C:\\bad<name", "C:\\line\nbreak"})
    tables.addMulti("<$PROFILE>", value);
  // The name lookup ignores case. Values come back normalised and sorted, deduplicated ignoring
  // case (Ä against ä too), with the first spelling kept. The empty, '<' and line-break values are
  // dropped.
  EXPECT_EQ(*tables.multiValues("<$profile>"), (Texts{"c:\\users\\alice", "C:\\Users\\Bob", "C:\\Users\\Ärne"}));
  // A name added without values gives an empty list, where an unknown name gives null.
  EXPECT_EQ(tables.multiValues("<$COMMONMUSIC>")->size(), 0u);
  EXPECT_EQ(tables.multiValues("<$DESKTOP>"), nullptr);
  ASSERT_EQ(tables.multi().size(), 2u);
  EXPECT_EQ(tables.multi()[0].token, "<$COMMONMUSIC>") << "names keep the order they came in";
  // A token must be <$NAME> with a non-empty name, or the add throws.
  EXPECT_THROW(tables.addSingle("WINDIR", "C:\\Windows"), std::invalid_argument);
  EXPECT_THROW(tables.addMulti("<$>", "C:\\Windows"), std::invalid_argument);
}

TEST(PlaceholderTables, TextFormCarriesBothTablesAcross) {
  PlaceholderTables tables;
  tables.addSingle("<$WINDIR>", "C:\\Windows");
  tables.addSingle("<$PROGRAMFILES>", "C:\\Program Files");
  tables.addSingle("<$PROGRAMFILES>", "C:\\Program Files (x86)");
  tables.addSingle("<$LOCALSETTINGS>", "");
  tables.addMulti("<$WINDIR>", "D:\\WINDOWS");
  tables.addMulti("<$WINDIR>", "C:\\Windows");
  tables.addMultiName("<$COMMONMUSIC>");
  // The value holds '=' and ';' to check that the text form keeps them.
  tables.addMulti("<$PATH>", "C:\\a=b;c");

  const PlaceholderTables copy = PlaceholderTables::fromText(tables.toText());
  // Four single adds leave three single entries in the copy, each equal to the original at the
  // same position.
  ASSERT_EQ(copy.single().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.single()[i].token, tables.single()[i].token);
    EXPECT_EQ(copy.single()[i].value, tables.single()[i].value);
  }
  ASSERT_EQ(copy.multi().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.multi()[i].token, tables.multi()[i].token);
    EXPECT_EQ(copy.multi()[i].values, tables.multi()[i].values);
  }
  // Writing the copy again yields identical text.
  EXPECT_EQ(copy.toText(), tables.toText());
}

TEST(PlaceholderTables, MalformedTextNamesItsLine) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"<$WINDIR>=C:\\Windows\n", "line 1"},
      {"[Single]\r\n<$WINDIR>=C:\\Windows\r\n<$TEMP>\r\n", "line 3"},
      {"[Single]\n\nWINDIR=C:\\Windows\n", "line 3"},
      {"[Multi]\n<$A=B>=C:\\\n", "line 2"},
  };
  for (const Case& c : cases) {
    try {
      PlaceholderTables::fromText(c.text);
      // Reached only when no exception was thrown.
      ADD_FAILURE() << c.text;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
    }
  }
}

// WINDIR and PROGRAMFILES each get two single entries. The drives arrive out of order to show
// sorting. COMMONMUSIC has no values, and PROGRAMFILES has no multi values.
PlaceholderTables handMadeTables() {
  PlaceholderTables tables;
  // Two passes: the second one's values win.
  tables.addSingle("<$WINDIR>", "C:\\WINNT");
  tables.addSingle("<$PROGRAMFILES>", "C:\\Program Files");
  tables.addSingle("<$WINDIR>", "C:\\Windows");
  tables.addSingle("<$PROGRAMFILES>", "C:\\Program Files (x86)");
  tables.addMultiName("<$FIXEDDRIVES>");
  for (const char* drive : {"E:", "C:", "D:"}) tables.addMulti("<$FIXEDDRIVES>", drive);
  tables.addMulti("<$WINDIR>", "C:\\Windows");
  for (const char* user : {"C:\\Users\\Bob\\AppData\\Roaming", "C:\\Users\\Alice\\AppData\\Roaming"})
    tables.addMulti("<$APPDATA>", user);
  tables.addMultiName("<$COMMONMUSIC>");
  return tables;
}

TEST(SingleExpansion, ReplacesWithTheLastEntryOfAName) {
  const PlaceholderTables tables = handMadeTables();
  struct Case {
    const char* text;
    const char* expanded;
  };
  // A name is looked up by its exact spelling, but once found, every spelling of it is replaced.
  // After <regexpr> at the start or after "Data=", regex characters in the value are escaped;
  // after "x" they are not.
  const Case cases[] = {
      {"<$WINDIR>\\x.exe", "C:\\Windows\\x.exe"},
      {"<$PROGRAMFILES>\\Bad\\bad.dll", "C:\\Program Files (x86)\\Bad\\bad.dll"},
      // Found as written, then every spelling goes.
      {"<$WINDIR>;<$windir>", "C:\\Windows;C:\\Windows"},
      {"<$windir>\\x.exe", "<$windir>\\x.exe"},
      {"<$UNKNOWN>\\<$APPDATA>\\x", "<$UNKNOWN>\\<$APPDATA>\\x"},  // no single value: left as written
      {"<regexpr>^<$WINDIR>\\\\x\\.exe$", "<regexpr>^C:\\\\Windows\\\\x\\.exe$"},
      {"<regexpr><$PROGRAMFILES>", "<regexpr>C:\\\\Program Files \\(x86\\)"},
      {"Data=<regexpr><$WINDIR>", "Data=<regexpr>C:\\\\Windows"},
      {"x<regexpr><$WINDIR>", "x<regexpr>C:\\Windows"},
  };
  for (const Case& c : cases) EXPECT_EQ(expandPlaceholdersSingle(tables, c.text), c.expanded) << c.text;
}

TEST(MultiExpansion, OneTextForEveryCombination) {
  const PlaceholderTables tables = handMadeTables();
  struct Case {
    const char* text;
    Texts expanded;
  };
  // Unknown names stay as written. A name without values empties the whole result, even beside one
  // with values. Here "Data=<regexpr>" gets the value unescaped, and a lower-case spelling is not
  // found.
  const Case cases[] = {
      {"C:\\plain.exe", {"C:\\plain.exe"}},
      {"<$UNKNOWN>\\x", {"<$UNKNOWN>\\x"}},
      {"<$APPDATA>\\x.exe", {"C:\\Users\\Alice\\AppData\\Roaming\\x.exe", "C:\\Users\\Bob\\AppData\\Roaming\\x.exe"}},
      // The last text holding a name is expanded first, so the order is the
      // one this list shows.
      {"<$FIXEDDRIVES>\\<$APPDATA>",
       {"E:\\C:\\Users\\Alice\\AppData\\Roaming", "E:\\C:\\Users\\Bob\\AppData\\Roaming",
        "D:\\C:\\Users\\Alice\\AppData\\Roaming", "D:\\C:\\Users\\Bob\\AppData\\Roaming",
        "C:\\C:\\Users\\Alice\\AppData\\Roaming", "C:\\C:\\Users\\Bob\\AppData\\Roaming"}},
      {"<$COMMONMUSIC>\\x.mp3", {}},
      {"<$APPDATA>\\<$COMMONMUSIC>", {}},
      {"<regexpr><$WINDIR>\\\\x", {"<regexpr>C:\\\\Windows\\\\x"}},
      {"Data=<regexpr><$WINDIR>", {"Data=<regexpr>C:\\Windows"}},
      {"<$windir>", {"<$windir>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(expandPlaceholdersMulti(tables, c.text), c.expanded) << c.text;
}

TEST(MultiExpansion, StopsAtItsLimit) {
  PlaceholderTables tables;
  // Ten drives, C: to L:.
  for (int i = 0; i < 10; ++i) tables.addMulti("<$FIXEDDRIVES>", std::string(1, static_cast<char>('C' + i)) + ":");
  // 10^5 combinations.
  const Texts texts = expandPlaceholdersMulti(tables, "<$FIXEDDRIVES><$FIXEDDRIVES><$FIXEDDRIVES><$FIXEDDRIVES><$FIXEDDRIVES>");
  // The result stops at exactly kMaxMultiTexts texts, each fully expanded, none partial.
  EXPECT_EQ(texts.size(), kMaxMultiTexts);
  for (const std::string& text : texts) ASSERT_EQ(text.find("<$"), std::string::npos) << text;
}

// Thousands of placeholders in one line, each put in its own place: the
// expansion goes through the line once.
TEST(Expansion, ALongLineWithManyPlaceholdersExpandsInPlace) {
  const PlaceholderTables tables = handMadeTables();
  std::string line, single, multi;
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    // Each piece has a found name, a lower-case spelling, a name with only single values, an
    // unknown name, and a name inside <$...>. The expansion of that last one is not expanded
    // again.
    line += "<$WINDIR>\\" + n + ";<$windir>;<$PROGRAMFILES>;<$UNKNOWN>;<$<$WINDIR>>";
    single += "C:\\Windows\\" + n + ";C:\\Windows;C:\\Program Files (x86);<$UNKNOWN>;<$C:\\Windows>";
    // Multi expansion leaves the lower-case spelling and PROGRAMFILES as written, since
    // PROGRAMFILES has no multi values.
    multi += "C:\\Windows\\" + n + ";<$windir>;<$PROGRAMFILES>;<$UNKNOWN>;<$C:\\Windows>";
  }
  // Compared inside EXPECT_TRUE, so a failure prints no copy of these long texts.
  EXPECT_TRUE(expandPlaceholdersSingle(tables, line) == single);
  // The trailing APPDATA yields two texts, Alice's first.
  const Texts texts = expandPlaceholdersMulti(tables, line + "<$APPDATA>");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts[0] == multi + "C:\\Users\\Alice\\AppData\\Roaming");
  EXPECT_TRUE(texts[1] == multi + "C:\\Users\\Bob\\AppData\\Roaming");
}

TEST(UsageTags, TagsBecomeTheirDisplayTexts) {
  struct Case {
    const char* tags;
    const char* text;
  };
  // Tags are matched ignoring case, and adjacent tags are each replaced. Unknown and unterminated
  // tags stay as written; in "<$<$FILE_UNINSTALLER>" only the complete inner tag is replaced.
  const Case cases[] = {
      {"<$REG_BHO> (<$FILE_LIBRARY>)", "Browser helper object (Library)"},
      {"<$reg_bho>", "Browser helper object"},
      {"<$WINSOCK>", "<$WINSOCK>"},
      {"<$<$FILE_UNINSTALLER>", "<$Uninstaller"},
      {"<$API_WINSOCK><$BROWSER_TRACKINGCOOKIE>", "WinsockTracking cookie"},
      {"<$FILE_DATA", "<$FILE_DATA"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(usageText(c.tags), c.text) << c.tags;
}

}  // namespace
}  // namespace kv::rules
