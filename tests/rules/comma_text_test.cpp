#include "rules/comma_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::rules {
namespace {

using Fields = std::vector<std::string>;

struct SplitCase {
  std::string text;
  Fields fields;
};

TEST(CommaText, SplitsByItsFiveRules) {
  const std::vector<SplitCase> cases = {
      {"", {}},
      {"   ", {}},
      {"a,b,c", {"a", "b", "c"}},
      {"  a , b", {"a", "b"}},  // blanks around fields are skipped
      {"a b", {"a", "b"}},      // an unquoted blank ends a field
      {"C:\\Program Files\\x.exe,1", {"C:\\Program", "Files\\x.exe", "1"}},
      {"a\tb", {"a", "b"}},                           // so does any code of 32 or below
      {"\"a b\",c", {"a b", "c"}},                    // quotes group
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},  // doubled quotes stand for one
      {"\"open, never closed", {"open, never closed"}},
      {"a,", {"a", ""}},  // a trailing comma adds an empty field
      {"a,,b", {"a", "", "b"}},
      {",", {"", ""}},
      {"\"\",\"\"", {"", ""}},
      {"\"ab\"cd,e", {"ab", "cd", "e"}},         // text right after a closing quote
      {"a,  ", {"a"}},                           // the comma is not the last character
      {std::string("a,b\0c,d", 7), {"a", "b"}},  // the text ends at a NUL
  };
  for (const auto& c : cases) EXPECT_EQ(splitCommaText(c.text), c.fields) << "text: " << c.text;
}

TEST(CommaText, SplitsParameterListsOnCommasOnly) {
  const std::vector<SplitCase> cases = {
      {"filename=C:\\Program Files\\a.exe,size[file]>=10",
       {"filename=C:\\Program Files\\a.exe", "size[file]>=10"}},
      {"a=1 , b=2", {"a=1 ", " b=2"}},
      {"\"x=1,2\",y=3", {"x=1,2", "y=3"}},
      {"a=1,", {"a=1", ""}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitParameterList(c.text), c.fields) << "text: " << c.text;
}

TEST(CommaText, JoiningSplitsBackToTheSameFields) {
  const std::vector<Fields> cases = {
      {"a", "b"}, {"with blank", "x"}, {"say \"hi\"", "comma,inside"}, {""}, {"", ""},
      {"a", ""},  {"", "a", ""},
  };
  for (const auto& fields : cases) {
    EXPECT_EQ(splitCommaText(joinCommaText(fields)), fields) << joinCommaText(fields);
    // An empty parameter list has no entries, so one empty entry is not kept.
    if (fields != Fields{""}) {
      EXPECT_EQ(splitParameterList(joinParameterList(fields)), fields) << joinParameterList(fields);
    }
  }
}

}  // namespace
}  // namespace kv::rules
