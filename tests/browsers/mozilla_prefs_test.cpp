// prefs.js: which lines are preferences, and rewrites that change only the
// preference's own line.
#include "browsers/mozilla_prefs.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::browsers {
namespace {

using Type = TMozillaPrefsItem::Type;

// For each line, the case says whether it yields one preference, with its type and decoded value.
// In every case text() gives back the line unchanged.
TEST(MozillaPrefs, WhichLinesArePreferences) {
  struct Case {
    const char* line;
    bool taken;
    Type type;
    const char* value;
  };
  // Escaped quotes and backslashes are decoded, spaces around tokens are allowed, and -12 is an
  // integer. 99999999999 does not fit in 32 bits, so that line stays plain text.
  const Case cases[] = {
      {R"(user_pref("s", "text");)", true, Type::string, "text"},
      {R"(user_pref("s", "a\"b\\c");)", true, Type::string, R"(a"b\c)"},
      {R"(  user_pref ( "s" , "x" ) ;  )", true, Type::string, "x"},
      {R"(user_pref("b", false);)", true, Type::boolean, "false"},
      {R"(user_pref("i", -12);)", true, Type::integer, "-12"},
      // Wider than 32 bits, a missing quote, a missing comma, a statement
      // after it, another function: kept as text only.
      {R"(user_pref("i", 99999999999);)", false, Type::string, ""},
      {R"(user_pref("s", "open);)", false, Type::string, ""},
      {R"(user_pref("s" "x");)", false, Type::string, ""},
      {R"(user_pref("s", "x"); alert(1);)", false, Type::string, ""},
      {R"(pref("s", "x");)", false, Type::string, ""},
      {"# Mozilla User Preferences", false, Type::string, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto prefs = TMozillaPrefsList::parse(c.line);
    ASSERT_EQ(prefs.items().size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(prefs.items()[0].type, c.type);
      EXPECT_EQ(prefs.items()[0].value, c.value);
    }
    // Lines that are not taken are kept word for word, so text() round-trips every case.
    EXPECT_EQ(prefs.text(), c.line);
  }
}

TEST(MozillaPrefs, RewriteChangesOnlyThePreferencesLine) {
  const std::string before =
      "# Mozilla User Preferences\r\n"
      "\r\n"
      "user_pref(\"browser.startup.homepage\", \"http://hijack.test/\");\r\n"
      "user_pref(\"x.y\", \"a\\\"b\");\r\n"
      "user_pref(\"n\", 5);\r\n"
      "// a comment the reader does not take\r\n";
  auto prefs = TMozillaPrefsList::parse(before);
  // Parsing alone keeps the CRLF breaks, the blank line and the comment exactly.
  EXPECT_EQ(prefs.text(), before);
  // The lookup ignores case: "BROWSER.startup.homepage" finds the lowercase name.
  ASSERT_NE(prefs.find("BROWSER.startup.homepage"), nullptr);
  EXPECT_EQ(prefs.find("x.y")->value, "a\"b");
  EXPECT_EQ(prefs.find("n")->type, Type::integer);

  // For an existing preference, only the value inside its own line changes, and its CRLF stays.
  prefs.setString("browser.startup.homepage", "about:blank");
  // A new preference is appended after the last line, ends with the file's CRLF, and has its
  // quotes escaped as \".
  prefs.setString("browser.search.defaultengine", "Plain \"Search\"");
  EXPECT_EQ(prefs.text(),
            "# Mozilla User Preferences\r\n"
            "\r\n"
            "user_pref(\"browser.startup.homepage\", \"about:blank\");\r\n"
            "user_pref(\"x.y\", \"a\\\"b\");\r\n"
            "user_pref(\"n\", 5);\r\n"
            "// a comment the reader does not take\r\n"
            "user_pref(\"browser.search.defaultengine\", \"Plain \\\"Search\\\"\");\r\n");
  // Parsing the rewritten text decodes the escapes back to the value that was set.
  EXPECT_EQ(TMozillaPrefsList::parse(prefs.text()).find("browser.search.defaultengine")->value, "Plain \"Search\"");

  // A file without a last line break gets one before a new line.
  auto bare = TMozillaPrefsList::parse("user_pref(\"a\", 1);");
  bare.setString("b", "x");
  // With no break in the file, "\n" is used: one is added after the last line, and one ends the
  // new line.
  EXPECT_EQ(bare.text(), "user_pref(\"a\", 1);\nuser_pref(\"b\", \"x\");\n");
}

}  // namespace
}  // namespace kv::browsers
