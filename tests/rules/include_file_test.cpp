/*
 * Tests how TIncludeFile reads rule files written by packRuleFile in each PackForm. It checks the
 * leading run of "// name: value" header lines and the count taken from it, the product lines that
 * start with "::", and the checksum line that withChecksumHeader adds. Each case writes its lines
 * to one file in a temporary folder and reads it with a fresh reader.
 */
#include "rules/include_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "rules/rule_file_writer.h"
#include "rules/text_lines.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {

class IncludeFileTest : public ::testing::Test {
 protected:
  // Every call truncates and rewrites the same x.tvi, so a case in a loop never sees bytes left
  // over from an earlier case.
  std::filesystem::path write(const std::vector<std::string>& lines, PackForm form = PackForm::Plain) {
    const auto path = dir.path() / "x.tvi";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << packRuleFile(lines, form);
    return path;
  }
  test::TempDir dir;
};

TEST_F(IncludeFileTest, ReadsTheHeaderRun) {
  struct Case {
    std::vector<std::string> lines;
    int count;
    NameValueList header;
  };
  // The header is the leading run of "// " lines, and an empty line or a "::" line ends it. A line
  // adds an entry only if it has the "// " prefix and a ": " separator, and the first separator
  // splits name from value. The count is parsed from the value and may be surrounded by blanks,
  // while the header keeps the raw value after ": ". A count that is not a number gives 0.
  const std::vector<Case> cases = {
      {{"// count: 1234"}, 1234, {{"count", "1234"}}},
      {{"// count:1234"}, 234, {}},  // the number starts at the 11th character
      {{"// count: lots"}, 0, {{"count", "lots"}}},
      {{"// count:    7   "}, 7, {{"count", "   7   "}}},
      {{"// author: A: B", "// info|Deutsch: Regeln"}, 0, {{"author", "A: B"}, {"info|Deutsch", "Regeln"}}},
      {{"//author: no blank", "// no separator"}, 0, {}},
      {{"// date: 2009", "", "// author: after the run"}, 0, {{"date", "2009"}}},
      {{"// date: 2009", ":: P", "// author: after the run"}, 0, {{"date", "2009"}}},
      {{"", "// count: 5"}, 0, {}},
  };
  for (const auto& c : cases) {
    NameValueList header;
    TIncludeFile file;
    EXPECT_EQ(file.ReadHeader(write(c.lines), header), c.count) << c.lines[0];
    EXPECT_EQ(header, c.header) << c.lines[0];
    // LineCount reports every line in the file, not only the header run.
    EXPECT_EQ(file.LineCount(), static_cast<int>(c.lines.size())) << c.lines[0];
  }
}

TEST_F(IncludeFileTest, FindsTheHeaderOfEveryForm) {
  const std::vector<std::string> lines = {"// count: 3", "// author: Me", "", ":: P", "File:a,b"};
  for (PackForm form : {PackForm::Plain, PackForm::Scrambled, PackForm::Lines, PackForm::Enciphered}) {
    NameValueList header;
    EXPECT_EQ(TIncludeFile().ReadHeader(write(lines, form), header), 3);
    // The lookup uses an upper-case name and still finds "author", so valueOf compares header
    // names regardless of case.
    EXPECT_EQ(valueOf(header, "AUTHOR"), "Me");
  }
}

TEST_F(IncludeFileTest, ListsProductsAndTheirNames) {
  TIncludeFile file;
  std::vector<std::string> lines;
  // Only lines that begin with ":: " are products, so "::Tight" and the indented line are left
  // out. GetProductsShort cuts each name at the "|".
  file.LoadLines(write({":: Alpha|Adware toolbar", "File:a,b", "::Tight", ":: Beta", "  :: indented"}),
                 lines);
  EXPECT_EQ(file.GetProducts(), (std::vector<std::string>{"Alpha|Adware toolbar", "Beta"}));
  EXPECT_EQ(file.GetProductsShort(), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(IncludeFileTest, TheChecksumCoversRuleLinesInAnyForm) {
  // withChecksumHeader puts the checksum in the second line, and its value begins with "A".
  const std::vector<std::string> lines = withChecksumHeader({"// author: Me", "", ":: P", "File:a,b", "x:y"});
  ASSERT_TRUE(lines[1].starts_with("// checksum: A"));
  const std::string written = lines[1].substr(std::string("// checksum: ").size());
  for (PackForm form : {PackForm::Plain, PackForm::Scrambled, PackForm::Lines, PackForm::Enciphered}) {
    TIncludeFile file;
    std::vector<std::string> loaded;
    file.LoadLines(write(lines, form), loaded);
    // The checksum computed over the loaded lines must equal the written one in every form, so
    // loading has to undo each packing exactly.
    EXPECT_EQ("A" + TIncludeFile::ComputeChecksum(loaded, false), written) << static_cast<int>(form);
  }
  auto changed = lines;
  changed.back() = "x:z";
  EXPECT_NE(withChecksumHeader(changed)[1], lines[1]);
  auto commented = lines;
  commented.push_back("// comments and empty lines do not count");
  commented.push_back("");
  // Appending a comment and an empty line leaves the checksum unchanged, while changing a rule
  // line changes it.
  EXPECT_EQ(withChecksumHeader(commented)[1], lines[1]);
}

}  // namespace
}  // namespace kv::rules
