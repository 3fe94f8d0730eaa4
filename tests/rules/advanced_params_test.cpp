// The keyword table and the split of parameter lists.
#include <gtest/gtest.h>

#include <set>

#include "rules/advanced_params.h"

namespace kv::rules {
namespace {

// Checks the keyword table as a whole: 89 entries from "filename" to "params[link]", each name
// once, and a MaxLength that is either negative (accepted without comparing it to MinLength) or at
// least MinLength.
TEST(AdvancedParams, TheTableIsWhole) {
  const auto params = validAdvancedParams();
  EXPECT_EQ(params.size(), 89u);
  EXPECT_EQ(params.front().Name, "filename");
  EXPECT_EQ(params.back().Name, "params[link]");
  std::set<std::string_view> names;
  for (const auto& p : params) {
    EXPECT_TRUE(names.insert(p.Name).second) << "twice: " << p.Name;
    EXPECT_TRUE(p.MaxLength < 0 || p.MaxLength >= p.MinLength) << p.Name;
    // Every check pattern compiles: a value of the right length is judged
    // by the pattern, not refused for an error.
    const std::string sample(static_cast<std::size_t>(std::max(p.MinLength, 1)), '\t');
    const auto problem = advancedValueProblem(p, sample);
    if (problem) {
      // A pattern may well refuse tabs; only a problem text that mentions "regular expression"
      // fails the entry.
      EXPECT_EQ(problem->find("regular expression"), std::string::npos) << p.Name << ": " << *problem;
    }
  }
  // Each of the 33 old-to-new pairs must lead to the same table entry under both names, and the
  // newer name must exist, so a lookup by an older name ends at a real keyword.
  const auto pairs = advParamConvertPairs();
  EXPECT_EQ(pairs.size(), 33u);
  for (const auto& pair : pairs) {
    EXPECT_EQ(findAdvancedParam(pair.OldName), findAdvancedParam(pair.NewName)) << pair.OldName;
    EXPECT_NE(findAdvancedParam(pair.NewName), nullptr) << pair.NewName;
  }
}

// A trailing operator such as "!" or "<" stays after the renamed keyword ("filesize!" gives
// "size[file]!"); "vermissing" gains a "!", and current ("md5") or unknown ("nonsense") names come
// back as written.
TEST(AdvancedParams, OlderNamesMapToNewerOnes) {
  const struct {
    const char* written;
    const char* newer;
  } cases[] = {
      {"textgrep", "greptext[searcharea]"}, {"resexists!", "exists[res]!"}, {"ressize<", "size[res]<"},
      {"filesize", "size[file]"},           {"filesize!", "size[file]!"},   {"vermissing", "exists[version]!"},
      {"md5", "md5"},                       {"nonsense", "nonsense"},
  };
  for (const auto& c : cases) EXPECT_EQ(newerParamName(c.written), c.newer) << c.written;
  // Lookup compares names with case, so a capital letter finds nothing.
  EXPECT_EQ(findAdvancedParam("Size[file]"), nullptr) << "keywords keep their case";
  EXPECT_EQ(findAdvancedParam("nonsense"), nullptr);
}

// Here "fits" means advancedValueProblem reports nothing: for example md5 takes 32 hex digits in
// either case, while 31 digits or a "G" fail, and "1O" with a letter O fails the numeric size.
TEST(AdvancedParams, ValuesAreCheckedByLengthAndPattern) {
  const std::string longPath(100, 'x');
  const struct {
    const char* name;
    const char* value;
    bool fits;
  } cases[] = {
      {"size[file]>", "10", true},
      {"size[file]>", "", false},
      {"size[file]>", "1O", false},
      {"md5", "0123456789ABCDEF0123456789abcdef", true},
      {"md5", "0123456789ABCDEF0123456789ABCDE", false},
      {"md5", "0123456789ABCDEF0123456789ABCDEG", false},
      {"exists[file]", "2", false},
      {"ignore", "0+1+2", true},
      {"ignore", "0+3", false},
      {"filepath", longPath.c_str(), false},
      {"section[searcharea]", ".text", true},
      {"md5[res]", "2|LOGO|0123456789ABCDEF0123456789ABCDEF", true},
      {"md5[res]", "2|LOGO|0123456789ABCDEF0123456789ABCD|F", false},
      {"field[version]", "CompanyName|Any text here", true},
      {"field[version]", "Company Name|x", false},
      {"ephex", "0|8B??90C3000000000000000000000000", true},
      {"ephex", "0|8BEC90C3000000000000000000000000|", false},
      {"setenv", "NAME.1:any value", true},
      {"setenv", "NAME:$x", false},
      {"size[section]", ".data-512", true},
      {"authx509", "CN:Kolvane Test Signer", true},
  };
  for (const auto& c : cases) {
    const TValidAdvancedParam* param = findAdvancedParam(c.name);
    ASSERT_NE(param, nullptr) << c.name;
    // An empty result means no problem, so its negation is compared with the expected fit.
    EXPECT_EQ(!advancedValueProblem(*param, c.value), c.fits) << c.name << "=" << c.value;
  }
}

// Only the first "=" of an entry splits it: the blank before the name is dropped but the value
// keeps its trailing blank ("10 "), ",," yields no entry, "a b=c" stays one value, and "flag"
// without "=" gets an empty value.
TEST(AdvancedParams, ListsSplitOnCommasOnly) {
  const auto entries = splitAdvancedParams(" size[file]>=10 , md5=ABC,,findtext[searcharea]=a b=c,flag");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "size[file]>");
  EXPECT_EQ(entries[0].value, "10 ");
  EXPECT_EQ(entries[1].name, "md5");
  EXPECT_EQ(entries[2].name, "findtext[searcharea]");
  EXPECT_EQ(entries[2].value, "a b=c");
  EXPECT_EQ(entries[3].name, "flag");
  EXPECT_EQ(entries[3].value, "");
  // An empty list gives no entries at all.
  EXPECT_TRUE(splitAdvancedParams("").empty());
  // "setenv" then "skipcount": both reach the list in order.
  const auto guarded = splitAdvancedParams("setenv=X:1,skipcount=2");
  ASSERT_EQ(guarded.size(), 2u);
  // The colon in the setenv value does not split it.
  EXPECT_EQ(guarded[0].value, "X:1");
  EXPECT_EQ(guarded[1].name, "skipcount");
}

}  // namespace
}  // namespace kv::rules
