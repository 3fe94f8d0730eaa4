/*
 * Tests conversions between UTF-8, UTF-16 strings, UTF-16LE bytes and Windows code pages, plus
 * Windows-style upper-casing and case-free comparison. Bad input is never silently dropped.
 * Malformed UTF-8 and undefined code page bytes become U+FFFD, and characters a code page lacks
 * become "?". Case folding leaves bytes it cannot decode as they are.
 */
#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::platform {
namespace {

struct Utf8Case {
  const char* label;
  std::string utf8;
  std::u16string utf16;
};

class Utf8ToUtf16 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16, DecodesOrReplaces) {
  EXPECT_EQ(utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// Overlong, surrogate and out-of-range sequences give one U+FFFD per byte, e.g. "\xED\xA0\x80"
// gives three. A sequence cut short gives a single U+FFFD, and the next byte is read afresh, as
// "z" in "\xE4\xB8z".
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8ToUtf16,
    ::testing::Values(
        Utf8Case{"ascii", "abc", u"abc"},
        Utf8Case{"latin", "Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
        Utf8Case{"cjk", "\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587"},
        Utf8Case{"non_bmp", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        Utf8Case{"embedded_nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        Utf8Case{"overlong_slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        Utf8Case{"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"beyond_10ffff", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"cut_at_end", "a\xE4\xB8", u"a\uFFFD"},
        Utf8Case{"cut_before_ascii", "\xE4\xB8z", u"\uFFFDz"},
        Utf8Case{"lone_continuation", "\x80x", u"\uFFFDx"}),
    [](const auto& row) { return std::string(row.param.label); });

// A valid surrogate pair becomes one 4-byte character. A lone surrogate becomes U+FFFD
// ("\xEF\xBF\xBD"), and a low unit before a high one is two lone surrogates, not a pair.
TEST(Utf16ToUtf8, UnpairedSurrogatesBecomeReplacement) {
  EXPECT_EQ(utf16ToUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', 0xD800, u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf16ToUtf8(std::u16string{0xDC00, 0xD800}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// "Ж" is U+0416, so its bytes are 0x16 then 0x04. With length 3 the odd trailing byte is ignored
// and only "A" remains; a null pointer with length 0 gives an empty string.
TEST(Utf16LeBytes, RoundTripAndOddByteDropped) {
  const std::vector<std::uint8_t> bytes = utf8ToUtf16LeBytes("A\xD0\x96");  // "AЖ"
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x41, 0x00, 0x16, 0x04}));
  EXPECT_EQ(utf16LeBytesToUtf8(bytes.data(), bytes.size()), "A\xD0\x96");
  EXPECT_EQ(utf16LeBytesToUtf8(bytes.data(), 3), "A");
  EXPECT_EQ(utf16LeBytesToUtf8(nullptr, 0), "");
}

struct AnsiCase {
  const char* label;
  unsigned codePage;
  std::string utf8;
  std::string ansi;
};

class AnsiRoundTrip : public ::testing::TestWithParam<AnsiCase> {};

// Both directions must hold for each row, so each row only uses text its code page can represent.
TEST_P(AnsiRoundTrip, BothDirections) {
  const AnsiCase& c = GetParam();
  EXPECT_EQ(utf8ToAnsi(c.utf8, c.codePage), c.ansi);
  EXPECT_EQ(ansiToUtf8(c.ansi, c.codePage), c.utf8);
}

// Code page 65001 passes UTF-8 through, an unknown number such as 99999 falls back to 1252, and an
// embedded NUL survives both ways.
INSTANTIATE_TEST_SUITE_P(
    Table, AnsiRoundTrip,
    ::testing::Values(
        AnsiCase{"cp1252", 1252, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", "Gr\xFC\xDF" "e \x80"},
        AnsiCase{"cp1250", 1250, "\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xA3\xF3\x64\x9F"},  // Łódź
        AnsiCase{"cp1251", 1251, "\xD0\x9F\xD1\x80\xD0\xB8", "\xCF\xF0\xE8"},          // При
        AnsiCase{"cp437", 437, "caf\xC3\xA9", "caf\x82"},
        AnsiCase{"cp932", 932, "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"},  // 日本
        AnsiCase{"utf8_code_page", 65001, "\xE4\xB8\xAD", "\xE4\xB8\xAD"},
        AnsiCase{"unknown_is_1252", 99999, "\xC3\xA9", "\xE9"},
        AnsiCase{"nul_kept", 1252, std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& row) { return std::string(row.param.label); });

// Each "?" stands for one character: the emoji is two UTF-16 units but gives one "?", and the
// invalid byte 0xFF also gives one.
TEST(Ansi, UnrepresentableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(utf8ToAnsi("a\xE4\xB8\xAD" "b", 1252), "a?b");
  EXPECT_EQ(utf8ToAnsi("\xF0\x9F\x98\x80", 1252), "?");  // one character, though two UTF-16 units
  EXPECT_EQ(utf8ToAnsi("\xD0\x96", 437), "?");
  EXPECT_EQ(utf8ToAnsi("bad\xFF", 1252), "bad?");
}

// 0x81 has no character in 1252, and in 932 the final 0x93 begins a two-byte character whose
// second byte is missing; each gives one U+FFFD.
TEST(Ansi, UndefinedAndCutBytesBecomeReplacement) {
  EXPECT_EQ(ansiToUtf8("a\x81z", 1252), "a\xEF\xBF\xBDz");
  EXPECT_EQ(ansiToUtf8("x\x93", 932), "x\xEF\xBF\xBD");  // lead byte without its trail byte
}

// 10000 UTF-8 bytes must become exactly 5000 bytes of 0xFC and come back unchanged, so long text
// is converted in full in both directions.
TEST(Ansi, LongTextCrossesConversionBuffers) {
  const std::string utf8 = [] {
    std::string s;
    for (int i = 0; i < 5000; ++i) s += "\xC3\xBC";
    return s;
  }();
  const std::string ansi = utf8ToAnsi(utf8, 1252);
  EXPECT_EQ(ansi, std::string(5000, '\xFC'));
  EXPECT_EQ(ansiToUtf8(ansi, 1252), utf8);
}

struct FoldCase {
  const char* label;
  std::string in;
  std::string folded;
};

class FoldCaseTable : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldCaseTable, UpcasesLikeWindows) { EXPECT_EQ(foldCase(GetParam().in), GetParam().folded); }

// ß stays since it has no single upper-case letter, both σ and final ς become Σ, letters outside
// the BMP stay unchanged, and an undecodable byte is kept while letters around it still fold.
INSTANTIATE_TEST_SUITE_P(
    Table, FoldCaseTable,
    ::testing::Values(
        FoldCase{"ascii", "Software\\Microsoft", "SOFTWARE\\MICROSOFT"},
        FoldCase{"latin", "gr\xC3\xBC\xC3\x9F" "e", "GR\xC3\x9C\xC3\x9F" "E"},  // ß has no single upper case
        FoldCase{"y_diaeresis", "\xC3\xBF", "\xC5\xB8"},                          // ÿ -> Ÿ
        FoldCase{"cyrillic", "\xD0\xBF\xD1\x80\xD0\xB8", "\xD0\x9F\xD0\xA0\xD0\x98"},
        FoldCase{"greek_sigmas", "\xCF\x83\xCF\x82", "\xCE\xA3\xCE\xA3"},
        FoldCase{"non_bmp_unchanged", "\xF0\x90\x90\xA8", "\xF0\x90\x90\xA8"},  // Deseret small letter
        FoldCase{"malformed_bytes_kept", "a\xFF" "b", "A\xFF" "B"}),
    [](const auto& row) { return std::string(row.param.label); });

// Folded texts must match exactly, so "straße" differs from "STRASSE" because ß does not become
// SS, and a trailing blank makes names differ.
TEST(EqualsNoCase, ComparesFoldedNames) {
  EXPECT_TRUE(equalsNoCase("Run", "RUN"));
  EXPECT_TRUE(equalsNoCase("\xD0\xBF\xD1\x80\xD0\xB8", "\xD0\x9F\xD0\xA0\xD0\x98"));
  EXPECT_FALSE(equalsNoCase("stra\xC3\x9F" "e", "STRASSE"));
  EXPECT_FALSE(equalsNoCase("Run", "Run "));
}

}  // namespace
}  // namespace kv::platform
