#include "rules/rule_file_container.h"

#include <gtest/gtest.h>

#include <fstream>

#include "rules/include_file.h"
#include "rules/line_codec.h"
#include "rules/list_file.h"
#include "rules/rule_cipher.h"
#include "rules/rule_file_writer.h"
#include "rules/rule_line.h"
#include "rules/text_lines.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {

const std::vector<std::string> kRuleText = {
    "// author: Test",
    "// count: 4",
    "",
    ":: Bad Toolbar|Shows ads",
    "RegyKey:<$REG_SOFTWARE>,HKEY_LOCAL_MACHINE,Software,\"Bad Toolbar\"",
    "File:<$FILE_PROG>,<$SYSDIR>\\bad.dll,\"size[file]>=10,md5=00FF\"",
    "// a remark",
    "x",
    ":: Second",
    "Winsock:Bad Provider,0,bad\xe9.dll",
};

class ContainerTest : public ::testing::Test {
 protected:
  std::filesystem::path writeBytes(const std::string& bytes) {
    const auto path = dir.path() / "file.tvi";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  std::vector<std::string> load(const std::string& bytes, std::vector<std::string> lines = {"untouched"}) {
    TIncludeFile().LoadLines(writeBytes(bytes), lines);
    return lines;
  }
  test::TempDir dir;
};

TEST_F(ContainerTest, EveryPackedFormReadsBackToTheSameLines) {
  for (PackForm form : {PackForm::Plain, PackForm::Scrambled, PackForm::Lines, PackForm::Enciphered}) {
    std::vector<std::string> lines = load(packRuleFile(kRuleText, form));
    for (auto& line : lines) line = stripEncodingPrefixes(line);
    EXPECT_EQ(lines, kRuleText) << "form " << static_cast<int>(form);
  }
}

TEST_F(ContainerTest, TheEncipheredFormHidesItsText) {
  const std::string bytes = packRuleFile(kRuleText, PackForm::Enciphered);
  EXPECT_TRUE(bytes.starts_with("TVI"));
  EXPECT_EQ(bytes.find("Bad Toolbar"), std::string::npos);
  EXPECT_EQ(packRuleFile(kRuleText, PackForm::Lines).find("RegyKey"), std::string::npos);
}

TEST_F(ContainerTest, DamagedEncipheredFilesGiveNoLines) {
  const std::string good = packRuleFile(kRuleText, PackForm::Enciphered);
  auto withLength = [&](std::uint64_t length) {
    std::string bytes = good;
    for (int i = 0; i < 8; ++i) bytes[3 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return bytes;
  };
  const std::size_t textSize = joinTextLines(kRuleText).size();
  struct Case {
    std::string name;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"length larger than the text", withLength(textSize + 1)},
      {"negative length", withLength(~std::uint64_t{0})},
      {"length over the limit", withLength(std::uint64_t{1} << 40)},
      {"truncated stream", good.substr(0, good.size() / 2)},
      {"header only", good.substr(0, 11)},
      {"magic only", "TVI"},
      {"plain file starting with TVI", "TVI is not a magic here\r\nFile:a,b\r\n"},
  };
  for (std::size_t at : {std::size_t{11}, std::size_t{20}, good.size() - 1}) {
    std::string flipped = good;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x40);
    cases.push_back({"flipped byte at " + std::to_string(at), flipped});
  }
  for (const auto& c : cases) EXPECT_TRUE(load(c.bytes).empty()) << c.name;
}

TEST_F(ContainerTest, AShorterDeclaredLengthCutsTheText) {
  std::string bytes = packRuleFile({"abc", "def"}, PackForm::Enciphered);
  bytes[3] = 4;  // "abc\r"
  EXPECT_EQ(load(bytes), std::vector<std::string>{"abc"});
}

TEST_F(ContainerTest, AMissingFileLeavesTheListUntouched) {
  std::vector<std::string> lines = {"kept"};
  TIncludeFile().LoadLines(dir.path() / "missing.tvi", lines);
  EXPECT_EQ(lines, std::vector<std::string>{"kept"});
}

TEST_F(ContainerTest, LinesEndAtCrLfLfOrCr) {
  EXPECT_EQ(load("a\r\nb\nc\rd\r\n\r\ne"), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  EXPECT_TRUE(load("").empty());
}

TEST(LineCodec, DecodesOnlyLongerEncodedLines) {
  struct Case {
    std::string line, decoded;
  };
  const std::vector<Case> cases = {
      {"##", "##"},
      {"#%", "#%"},
      {"plain line", "plain line"},
      {*scrambleLine(" File:a"), "## File:a"},
      {encipherLine(" File:a"), "#% File:a"},
      {"#%not base64!", "#%"},
      {"#%QUJD", "#%" + RuleCipher::forRuleFiles().decipher("ABC")},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    DecodeLine(line);
    EXPECT_EQ(line, c.decoded) << c.line;
  }
}

TEST(LineCodec, ScramblesEveryCharacterOrRefusesALineBreak) {
  int refused = 0;
  for (int code = 0; code < 256; ++code) {
    const std::string text(1, static_cast<char>(code));
    if (!scrambleLine(" " + text)) {
      EXPECT_THROW(packRuleFile({text}, PackForm::Scrambled), std::invalid_argument) << code;
      ++refused;
    }
    const auto scrambled = scrambleLine(text);
    if (!scrambled) continue;
    EXPECT_EQ(scrambled->find_first_of("\r\n"), std::string::npos) << code;
    std::string decoded = *scrambled;
    DecodeLine(decoded);
    EXPECT_EQ(decoded, "##" + text) << code;
  }
  EXPECT_GT(refused, 0);
}

TEST(ListFile, RoundTripsAndMissingFilesLeaveTheListAlone) {
  test::TempDir dir;
  const auto path = dir.path() / "Domains.tvs";
  std::ofstream(path, std::ios::binary) << encodeListFile("bad.example\r\nworse.example\r\n");
  std::vector<std::string> lines = {"old"};
  EXPECT_TRUE(ReadListFile(path, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"bad.example", "worse.example"}));
  EXPECT_NE(encodeListFile("bad.example").find_first_not_of("bad.example"), std::string::npos);

  std::vector<std::string> untouched = {"old"};
  EXPECT_FALSE(ReadListFile(dir.path() / "missing.tvs", untouched));
  EXPECT_EQ(untouched, std::vector<std::string>{"old"});
}

}  // namespace
}  // namespace kv::rules
