/*
 * Tests reading and writing rule files in their packed forms. packRuleFile writes plain,
 * scrambled, line-coded or enciphered bytes, and TIncludeFile::LoadLines, readRuleFileLines and
 * DecodeLine read them back. The fixture writes bytes to one path, overwritten by each call, and
 * load starts from a one-line list. That way a refused file, which empties the list, can be told
 * from a missing one, which leaves it. Damaged files must raise RuleFileError naming the path and
 * the fault, and paths that are no regular file must be refused unopened. The last tests cover the
 * line codec and the list-file encoding.
 */
#include "rules/rule_file_container.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "rules/include_file.h"
#include "rules/include_file_list.h"
#include "rules/line_codec.h"
#include "rules/list_file.h"
#include "rules/rule_cipher.h"
#include "rules/rule_file_writer.h"
#include "rules/rule_line.h"
#include "rules/text_lines.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {

// Holds comment lines, a blank line, product headers, a quoted field with commas, a remark, a
// one-character line and a byte above 127, and every form must keep all of them.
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
    // trunc makes each call replace the previous bytes entirely.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  std::vector<std::string> load(const std::string& bytes, std::vector<std::string> lines = {"untouched"}) {
    // The starting content of the list shows whether LoadLines replaced, emptied or kept it.
    TIncludeFile().LoadLines(writeBytes(bytes), lines);
    return lines;
  }
  test::TempDir dir;
};

TEST_F(ContainerTest, EveryPackedFormReadsBackToTheSameLines) {
  for (PackForm form : {PackForm::Plain, PackForm::Scrambled, PackForm::Lines, PackForm::Enciphered}) {
    std::vector<std::string> lines = load(packRuleFile(kRuleText, form));
    // Read lines may keep the "##" or "#%" prefix of their coding; stripping it lets all four
    // forms compare to the same text.
    for (auto& line : lines) line = stripEncodingPrefixes(line);
    EXPECT_EQ(lines, kRuleText) << "form " << static_cast<int>(form);
  }
}

TEST_F(ContainerTest, TheEncipheredFormHidesItsText) {
  const std::string bytes = packRuleFile(kRuleText, PackForm::Enciphered);
  // The enciphered form starts with the three-byte mark TVI and shows none of its rule text; the
  // Lines form codes each line, so kind names do not show either.
  EXPECT_TRUE(bytes.starts_with("TVI"));
  EXPECT_EQ(bytes.find("Bad Toolbar"), std::string::npos);
  EXPECT_EQ(packRuleFile(kRuleText, PackForm::Lines).find("RegyKey"), std::string::npos);
}

TEST_F(ContainerTest, FilesOfTheWriterWithTheirChecksumLoadInEveryForm) {
  // withChecksumHeader adds the writer's checksum header, which every form must carry through
  // reading.
  const std::vector<std::string> text = withChecksumHeader(kRuleText);
  for (PackForm form : {PackForm::Plain, PackForm::Scrambled, PackForm::Lines, PackForm::Enciphered}) {
    std::vector<std::string> lines = readRuleFileLines(writeBytes(packRuleFile(text, form)));
    for (auto& line : lines) line = stripEncodingPrefixes(line);
    EXPECT_EQ(lines, text) << "form " << static_cast<int>(form);
  }
}

// Toggles the lowest bit of one byte; at() throws if the index lies past the end.
std::string flipped(std::string bytes, std::size_t at) {
  bytes.at(at) = static_cast<char>(bytes[at] ^ 0x01);
  return bytes;
}

// Overwrites the eight bytes after the three-byte mark with a little-endian length; for example,
// length 1 puts 0x01 in byte 3 and zero in bytes 4 to 10.
std::string withLength(std::string bytes, std::uint64_t length) {
  for (int i = 0; i < 8; ++i) bytes[3 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return bytes;
}

// Files of the writer, damaged as a disk or a hand damages them. Each is
// refused whole, naming the file and what is wrong, where it used to give
// fewer rules or none without a word; the catalogue sees no lines in it.
TEST_F(ContainerTest, DamagedFilesAreRefusedWhole) {
  const std::vector<std::string> text = withChecksumHeader(kRuleText);
  const std::string enciphered = packRuleFile(text, PackForm::Enciphered);
  const std::string plain = packRuleFile(text, PackForm::Plain);
  const std::string lines = packRuleFile(text, PackForm::Lines);
  // Length of the joined text, the value a sound enciphered header declares.
  const std::size_t size = joinTextLines(text).size();
  // Start of the first "#%" line of the Lines form, just past the CRLF before it.
  const std::size_t encipheredLine = lines.find("\r\n#%") + 2;
  std::string otherBase64 = lines;
  // Changes one character ten places into that line, keeping it valid Base64 but changing what it
  // deciphers to.
  otherBase64[encipheredLine + 10] = otherBase64[encipheredLine + 10] == 'A' ? 'B' : 'A';
  std::string notBase64 = lines;
  // Puts four characters outside the Base64 alphabet right after the "#%" prefix.
  notBase64.replace(encipheredLine + 2, 4, "!!!!");
  struct Case {
    std::string name;
    std::string bytes;
    std::string reason;
  };
  // Flipping byte 3 toggles the lowest bit of the declared length, so a text of 500 bytes would be
  // declared as 501. An all-ones length is read as negative, 1 << 40 passes the 128 MiB limit, and
  // 11 bytes hold only the mark and the length.
  const std::vector<Case> cases = {
      {"flipped byte in the enciphered text", flipped(enciphered, enciphered.size() / 2), "does not decipher"},
      {"flipped last byte", flipped(enciphered, enciphered.size() - 1), "does not decipher"},
      {"flipped byte in the declared length", flipped(enciphered, 3),
       "declares " + std::to_string(size ^ 1) + " bytes of text but holds " + std::to_string(size)},
      {"declared length too large", withLength(enciphered, size + 1000), "but holds " + std::to_string(size)},
      // The last product's rules would go without a word.
      {"declared length too small", withLength(enciphered, size - 40), "but holds " + std::to_string(size)},
      {"negative length", withLength(enciphered, ~std::uint64_t{0}), "negative text length"},
      {"length over the limit", withLength(enciphered, std::uint64_t{1} << 40), "more than 128 MiB"},
      {"cut short", enciphered.substr(0, enciphered.size() / 2), "damaged or cut short"},
      {"header only", enciphered.substr(0, 11), "damaged or cut short"},
      {"magic only", "TVI", "header is incomplete"},
      {"plain text that begins with the mark", "TVI is not a mark here\r\n:: P\r\nFile:a,b\r\n",
       "it is plain text beginning with \"TVI\""},
      {"enciphered file whose mark is damaged", flipped(enciphered, 0), "no text in line 1"},
      {"changed character in a \"#%\" line", otherBase64, "holds no text in line"},
      {"\"#%\" line that is no Base64", notBase64, "cannot decipher its line"},
  };
  for (const Case& c : cases) {
    const auto path = writeBytes(c.bytes);
    try {
      readRuleFileLines(path);
      // Reaching this line means a damaged file was read.
      ADD_FAILURE() << c.name << ": read";
    } catch (const RuleFileError& e) {
      // The message begins with the path followed by a space.
      EXPECT_TRUE(std::string(e.what()).starts_with(path.string() + " ")) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
    }
    // LoadLines empties the list for a refused file instead of leaving its starting line.
    EXPECT_TRUE(load(c.bytes).empty()) << c.name;
  }
}

// What stands in place of a rule file is never opened: a named pipe would
// keep the reader waiting for ever.
TEST_F(ContainerTest, WhatIsNoFileIsRefusedUnopened) {
  const auto folder = dir.path() / "Folder.tvi";
  const auto pipe = dir.path() / "Pipe.tvi";
  const auto linkToPipe = dir.path() / "Link.tvi";
  std::filesystem::create_directory(folder);
  // mkfifo makes a named pipe; opening it for reading would block until some writer came.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A symlink to the pipe must be judged by what it points to.
  std::filesystem::create_symlink(pipe, linkToPipe);
  struct Case {
    std::filesystem::path path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {folder, "is a folder, not a file"},
      {pipe, "is a named pipe, not a file"},
      {linkToPipe, "is a named pipe, not a file"},
      {dir.path() / "missing.tvi", "is missing"},
  };
  for (const Case& c : cases) {
    try {
      readRuleFileLines(c.path);
      ADD_FAILURE() << c.path << ": read";
    } catch (const RuleFileError& e) {
      // The whole message is the path, a space and the reason, with nothing else.
      EXPECT_EQ(e.what(), c.path.string() + " " + c.reason);
    }
    // readRuleFileBytes gives no result for the same paths, without throwing.
    EXPECT_FALSE(readRuleFileBytes(c.path)) << c.path;
  }
  // The catalogue lists them, so that a scan can name them, and reads
  // nothing from them.
  TIncludeFileList catalogue;
  catalogue.LoadFolder(dir.path(), "tvi");
  // The three entries come back in name order, each with a line count of zero.
  ASSERT_EQ(catalogue.GetDisplayNames(), (std::vector<std::string>{"Folder.tvi", "Link.tvi", "Pipe.tvi"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(catalogue[i].LineCount, 0);
}

TEST_F(ContainerTest, TheWriterRefusesControlCharactersTheReaderWouldRefuse) {
  // A control character such as 0x01 makes the writer throw, while a tab is allowed.
  EXPECT_THROW(packRuleFile({":: P", "File:a\x01.exe"}, PackForm::Enciphered), std::invalid_argument);
  EXPECT_NO_THROW(packRuleFile({":: P", "File:a\tb.exe"}, PackForm::Enciphered));
}

TEST_F(ContainerTest, AMissingFileLeavesTheListUntouched) {
  std::vector<std::string> lines = {"kept"};
  TIncludeFile().LoadLines(dir.path() / "missing.tvi", lines);
  EXPECT_EQ(lines, std::vector<std::string>{"kept"});
}

TEST_F(ContainerTest, LinesEndAtCrLfLfOrCr) {
  // CR LF counts as one break, so "d\r\n\r\ne" gives d, an empty line and e; empty input gives no
  // lines, which also empties the list.
  EXPECT_EQ(load("a\r\nb\nc\rd\r\n\r\ne"), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  EXPECT_TRUE(load("").empty());
}

TEST(LineCodec, DecodesOnlyLongerEncodedLines) {
  struct Case {
    std::string line, decoded;
  };
  // A bare two-character prefix stays as it is, and a longer coded line decodes to its prefix, its
  // leading space and its text. Base64 that fails to decode leaves only the prefix, and sound
  // Base64 is decoded, then deciphered with the rule-file cipher.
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
  // Tries every byte value, alone and after a space.
  for (int code = 0; code < 256; ++code) {
    const std::string text(1, static_cast<char>(code));
    // A byte that scrambleLine refuses after a space must also make packRuleFile throw for that
    // text.
    if (!scrambleLine(" " + text)) {
      EXPECT_THROW(packRuleFile({text}, PackForm::Scrambled), std::invalid_argument) << code;
      ++refused;
    }
    const auto scrambled = scrambleLine(text);
    if (!scrambled) continue;
    // A scrambled line may hold no CR or LF, since either would split it when read back.
    EXPECT_EQ(scrambled->find_first_of("\r\n"), std::string::npos) << code;
    std::string decoded = *scrambled;
    DecodeLine(decoded);
    EXPECT_EQ(decoded, "##" + text) << code;
  }
  // At least one byte value must be refused, so the refusal branch is really exercised.
  EXPECT_GT(refused, 0);
}

TEST(ListFile, RoundTripsAndMissingFilesLeaveTheListAlone) {
  test::TempDir dir;
  const auto path = dir.path() / "Domains.tvs";
  std::ofstream(path, std::ios::binary) << encodeListFile("bad.example\r\nworse.example\r\n");
  std::vector<std::string> lines = {"old"};
  EXPECT_TRUE(ReadListFile(path, lines));
  // The old content is replaced, not added to.
  EXPECT_EQ(lines, (std::vector<std::string>{"bad.example", "worse.example"}));
  // The encoded bytes hold some character outside those of the plain text, so the list is not
  // stored as written.
  EXPECT_NE(encodeListFile("bad.example").find_first_not_of("bad.example"), std::string::npos);

  std::vector<std::string> untouched = {"old"};
  // A missing file gives false and leaves the list as it was.
  EXPECT_FALSE(ReadListFile(dir.path() / "missing.tvs", untouched));
  EXPECT_EQ(untouched, std::vector<std::string>{"old"});
}

}  // namespace
}  // namespace kv::rules
