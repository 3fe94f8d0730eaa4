/*
 * Checks a registry text codec in both directions. A writer renders keys, values, deletions and
 * comments as REGEDIT4 or Version 5 .reg bytes, and parseRegText reads such bytes back into a list
 * of operations. Expected files are built by expectedFile and fileFor, apart from the code being
 * checked, and operations are compared as one text line each through describe, so a failure names
 * the operation that differs. Round-trip tests send Block documents through writeDocument and
 * parseRegText and compare the result with expectedOps. Table suites then fix the exact value
 * lines, the syntax the reader accepts, the files it refuses with a line number, and the root-name
 * and data helpers.
 */
#include "platform/reg_text.h"

#include <gtest/gtest.h>
#include <hivex.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

using namespace std::literals;

using Bytes = std::vector<std::uint8_t>;

// The header line of the UTF-16 form, shared by the expected-output builder, the input builder and
// the UTF-8 reader test.
constexpr std::string_view kVersion5Header = "Windows Registry Editor Version 5.00";

// Takes a by value, so the caller's first vector is untouched and the extended copy is returned;
// used mostly to put a byte order mark in front.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The expected file as bytes, built without the codec under test: REGEDIT4
// text is taken byte for byte, Version5 text must be ASCII and is widened.
Bytes expectedFile(RegTextForm form, std::string_view body) {
  if (form == RegTextForm::Regedit4) {
    const std::string text = "REGEDIT4\r\n" + std::string(body) + "\r\n";
    return {text.begin(), text.end()};
  }
  // The writer ends every file with an empty line, hence the CR LF after the body: an empty body
  // gives the header, CR LF, then CR LF again.
  const std::string text = std::string(kVersion5Header) + "\r\n" + std::string(body) + "\r\n";
  // FF FE is the UTF-16LE byte order mark; each ASCII char then becomes its byte plus a zero high
  // byte, so 'W' gives 57,00.
  Bytes out{0xFF, 0xFE};
  for (const char c : text) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

// A file in either form for the reader, from UTF-8 text (REGEDIT4 text is
// taken as code-page bytes already).
Bytes fileFor(RegTextForm form, std::string_view body) {
  // Unlike expectedFile, no final CR LF is added, so each case body decides how its file ends, for
  // example with no line break at all.
  if (form == RegTextForm::Regedit4) {
    const std::string text = "REGEDIT4\r\n" + std::string(body);
    return {text.begin(), text.end()};
  }
  // Here the body goes through the real UTF-8 to UTF-16 converter, so reader cases may hold
  // non-ASCII text.
  return concat({0xFF, 0xFE}, utf8ToUtf16LeBytes(std::string(kVersion5Header) + "\r\n" + std::string(body)));
}

// Uppercase two-digit hex, comma separated with no trailing comma: {0x0A, 0xFF} gives "0A,FF", and
// empty data gives "".
std::string hexList(const Bytes& data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i) out += ',';
    // High nibble first; the shift and the mask each leave a value 0..15, which indexes the 16
    // digits.
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0xF];
  }
  return out;
}

// One operation as a line of text, so a mismatch shows what differs.
std::string describe(const RegOperation& op) {
  // The table is indexed by the numeric value of op.kind, so its order has to follow the order of
  // the RegOperation::Kind enumerators.
  static constexpr const char* kKinds[] = {"open", "delete-key", "set", "delete-value"};
  // Gives "kind ROOT\path"; an empty path still ends in a backslash, as in "open
  // HKEY_CURRENT_USER\".
  std::string out = std::string(kKinds[static_cast<int>(op.kind)]) + " " + rootLongName(op.root) + "\\" + op.keyPath;
  // A set operation adds the name between bars, then "type:hex", e.g. "|w| 1:79,00,00,00"; the
  // bars make an empty name or edge blanks visible.
  if (op.kind == RegOperation::Kind::SetValue)
    out += " |" + op.value.name + "| " + std::to_string(op.value.type) + ":" + hexList(op.value.data);
  // A value deletion carries only the name; key operations print nothing after the path.
  if (op.kind == RegOperation::Kind::DeleteValue) out += " |" + op.value.name + "|";
  return out;
}

std::vector<std::string> describeAll(const std::vector<RegOperation>& ops) {
  std::vector<std::string> out;
  for (const auto& op : ops) out.push_back(describe(op));
  return out;
}

// Readable labels for the parameterised test names and for failure messages.
std::string formName(RegTextForm form) { return form == RegTextForm::Regedit4 ? "Regedit4" : "Version5"; }

RegValue val(std::string name, std::uint32_t type, Bytes data) { return {std::move(name), type, std::move(data)}; }
// The rows expect regStringData to give UTF-16LE with a two-byte terminator: "%WINDIR%" comes out
// in Version 5 as 25,00,...,25,00,00,00.
RegValue sz(std::string name, std::string_view text) { return val(std::move(name), REG_SZ_T, regStringData(text)); }

// Byte i holds i truncated to 8 bits, so counting(50) runs 00..31 in hex and longer runs restart
// at 00 after FF.
Bytes counting(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i);
  return out;
}

// ---------------------------------------------------------------- writer

struct WriterCase {
  // Used as the suffix of the generated test name, so it must be a valid identifier and unique
  // within the table.
  const char* label;
  RegTextForm form;
  RegValue value;
  std::string line;  // the expected value line(s), without the final CR LF
};

// Each row is one value written under a fixed key.
class WriterValueLine : public ::testing::TestWithParam<WriterCase> {};

// Every writer key line is preceded by an empty line, which is why the expected body starts with
// CR LF before the bracket.
TEST_P(WriterValueLine, WritesExactBytes) {
  const WriterCase& c = GetParam();
  RegTextWriter writer(c.form);
  writer.beginKey(RegRoot::CurrentUser, "Software\\Test");
  writer.value(c.value);
  EXPECT_EQ(writer.bytes(), expectedFile(c.form, "\r\n[HKEY_CURRENT_USER\\Software\\Test]\r\n" + c.line + "\r\n"));
}

// Wrapped lines end in ",\": the first holds 23 bytes after the 10-character prefix (10+23*3 = 79
// chars) and the next 25 after two blanks (77). A 24th or 26th byte would give 82 or 80, so 50
// bytes leave 2 for the last line.
const std::string kWrapped50 =
    "\"Bin\"=hex:00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,10,11,12,13,14,15,16,\\\r\n"
    "  17,18,19,1A,1B,1C,1D,1E,1F,20,21,22,23,24,25,26,27,28,29,2A,2B,2C,2D,2E,2F,\\\r\n"
    "  30,31";

// The rows show when a value stays readable and when it falls back to hex(n) with its stored
// bytes. REG_SZ needs a terminator, no line break and, for REGEDIT4, characters in the code page;
// a 4-byte DWORD is written as lowercase dword, other lengths as hex(4). Expandable and multi
// strings always use hex, as code-page bytes with one-byte terminators in REGEDIT4. Types print in
// lowercase hex, such as hex(b) or hex(1000001). A line break in a name becomes two blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, WriterValueLine,
    ::testing::Values(
        WriterCase{"string_escapes", RegTextForm::Version5, sz("a\\b\"c", "C:\\dir\\\"x\""),
                   R"("a\\b\"c"="C:\\dir\\\"x\"")"},
        WriterCase{"string_escapes_8bit", RegTextForm::Regedit4, sz("a\\b\"c", "C:\\dir\\\"x\""),
                   R"("a\\b\"c"="C:\\dir\\\"x\"")"},
        WriterCase{"string_latin_8bit", RegTextForm::Regedit4, sz("Gr\xC3\xBC\xC3\x9F" "e", "\xE2\x82\xAC"),
                   "\"Gr\xFC\xDF" "e\"=\"\x80\""},
        WriterCase{"dword", RegTextForm::Version5, val("n", REG_DWORD_T, regDwordData(0x1234ABCD)),
                   "\"n\"=dword:1234abcd"},
        WriterCase{"expand_default_8bit", RegTextForm::Regedit4, val("", REG_EXPAND_SZ_T, regStringData("%WINDIR%")),
                   "@=hex(2):25,57,49,4E,44,49,52,25,00"},
        WriterCase{"expand_default", RegTextForm::Version5, val("", REG_EXPAND_SZ_T, regStringData("%WINDIR%")),
                   "@=hex(2):25,00,57,00,49,00,4E,00,44,00,49,00,52,00,25,00,00,00"},
        WriterCase{"multi_8bit", RegTextForm::Regedit4, val("m", REG_MULTI_SZ_T, regMultiStringData({"a", "b"})),
                   "\"m\"=hex(7):61,00,62,00,00"},
        WriterCase{"binary_wraps", RegTextForm::Version5, val("Bin", REG_BINARY_T, counting(50)), kWrapped50},
        WriterCase{"binary_wraps_8bit", RegTextForm::Regedit4, val("Bin", REG_BINARY_T, counting(50)), kWrapped50},
        WriterCase{"binary_ends_at_wrap_point", RegTextForm::Version5, val("Bin", REG_BINARY_T, counting(23)),
                   "\"Bin\"=hex:00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,10,11,12,13,14,15,16"},
        WriterCase{"binary_empty", RegTextForm::Version5, val("e", REG_BINARY_T, {}), "\"e\"=hex:"},
        WriterCase{"qword", RegTextForm::Version5, val("q", REG_QWORD_T, regQwordData(0x0102030405060708)),
                   "\"q\"=hex(b):08,07,06,05,04,03,02,01"},
        WriterCase{"none_keeps_data", RegTextForm::Version5, val("z", REG_NONE_T, {1, 2}), "\"z\"=hex(0):01,02"},
        WriterCase{"large_type", RegTextForm::Version5, val("t", 0x1000001, {0xAB}), "\"t\"=hex(1000001):AB"},
        WriterCase{"short_dword", RegTextForm::Version5, val("d", REG_DWORD_T, {1, 2}), "\"d\"=hex(4):01,02"},
        WriterCase{"string_without_terminator", RegTextForm::Version5, val("s", REG_SZ_T, {0x41, 0}),
                   "\"s\"=hex(1):41,00"},
        WriterCase{"string_with_line_break", RegTextForm::Version5, sz("s", "a\r\n"),
                   "\"s\"=hex(1):61,00,0D,00,0A,00,00,00"},
        WriterCase{"string_outside_code_page", RegTextForm::Regedit4, sz("s", "\xE4\xB8\xAD"),
                   "\"s\"=hex(1):2D,4E,00,00"},
        WriterCase{"name_line_break_blanked", RegTextForm::Version5, sz("a\r\nb", "x"), "\"a  b\"=\"x\""}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(RegTextWriter, KeyLinesDeletionsAndComments) {
  RegTextWriter writer(RegTextForm::Version5);
  // Leading and trailing backslashes are dropped and doubled ones collapsed, giving
  // "[HKEY_LOCAL_MACHINE\Software\Foo]".
  writer.beginKey(RegRoot::LocalMachine, "\\Software\\\\Foo\\");
  writer.deleteValue("old");
  writer.deleteValue("");
  writer.comment("the value x does not exist");
  // CR LF inside a comment becomes two blanks, so a comment never spills onto a second line the
  // reader would parse.
  writer.comment("broken\r\nline");
  // rawLine writes its text as is with CR LF; an empty string gives an empty line.
  writer.rawLine("");
  writer.rawLine("// an error occured while writing:");
  // A key deletion is written as "[-ROOT\path]" and, like an opened key, gets an empty line before
  // it.
  writer.deleteKey(RegRoot::CurrentUser, "Software\\Gone");
  // An empty path gives the bare root with no trailing backslash.
  writer.beginKey(RegRoot::Users, "");
  // A root outside the named set is written as its decimal number: 0x80000050 is 2147483728.
  writer.beginKey(static_cast<RegRoot>(0x80000050u), "X");
  EXPECT_EQ(writer.bytes(), expectedFile(RegTextForm::Version5,
                                         "\r\n[HKEY_LOCAL_MACHINE\\Software\\Foo]\r\n"
                                         "\"old\"=-\r\n"
                                         "@=-\r\n"
                                         "// the value x does not exist\r\n"
                                         "// broken  line\r\n"
                                         "\r\n"
                                         "// an error occured while writing:\r\n"
                                         "\r\n[-HKEY_CURRENT_USER\\Software\\Gone]\r\n"
                                         "\r\n[HKEY_USERS]\r\n"
                                         "\r\n[2147483728\\X]\r\n"));
}

// Even with nothing written, both forms give the header, its CR LF and one empty line.
TEST(RegTextWriter, EmptyDocumentIsHeaderAndEmptyLine) {
  EXPECT_EQ(RegTextWriter(RegTextForm::Regedit4).bytes(), expectedFile(RegTextForm::Regedit4, ""));
  EXPECT_EQ(RegTextWriter(RegTextForm::Version5).bytes(), expectedFile(RegTextForm::Version5, ""));
}

TEST(RegTextWriter, WrapCountsCharactersOfTheFile) {
  // "ЖAB" is three characters in both forms but four bytes in UTF-8; with a
  // ten-character prefix the break comes after the 23rd byte, with eleven
  // it would come after the 22nd.
  for (const RegTextForm form : {RegTextForm::Regedit4, RegTextForm::Version5}) {
    // Code page 1251 is passed so the name's first character can be stored as one byte in
    // REGEDIT4.
    RegTextWriter writer(form, 1251);
    writer.value(val("\xD0\x96" "AB", REG_BINARY_T, counting(40)));
    const Bytes bytes = writer.bytes();
    // Version 5 bytes skip the 2-byte BOM before decoding, so the text of both forms can be
    // searched the same way.
    const std::string text = form == RegTextForm::Regedit4
                                 ? std::string(bytes.begin(), bytes.end())
                                 : utf16LeBytesToUtf8(bytes.data() + 2, bytes.size() - 2);
    // The first line runs up to the first continuation; each of its bytes is followed by a comma,
    // so 23 commas mean 23 bytes.
    const std::string firstLine = text.substr(0, text.find("\\\r\n"));
    EXPECT_EQ(std::count(firstLine.begin(), firstLine.end(), ','), 23) << formName(form) << ": " << firstLine;
  }
}

// ---------------------------------------------------------------- round trip

struct Block {
  RegRoot root;
  std::string path;
  std::vector<RegValue> values;
};

// One beginKey per block, then its values in order; deletions are never written here.
Bytes writeDocument(RegTextForm form, unsigned codePage, const std::vector<Block>& blocks) {
  RegTextWriter writer(form, codePage);
  for (const auto& block : blocks) {
    writer.beginKey(block.root, block.path);
    for (const auto& v : block.values) writer.value(v);
  }
  return writer.bytes();
}

// Builds what the reader should return for writeDocument's output: an open per block, even one
// with no values, then a set per value in the same order.
std::vector<std::string> expectedOps(const std::vector<Block>& blocks) {
  std::vector<RegOperation> ops;
  for (const auto& block : blocks) {
    ops.push_back({RegOperation::Kind::OpenKey, block.root, block.path, {}});
    for (const auto& v : block.values) ops.push_back({RegOperation::Kind::SetValue, block.root, block.path, v});
  }
  return describeAll(ops);
}

// Short form for building raw UTF-16LE data, with no terminator added.
Bytes utf16(std::string_view text) { return utf8ToUtf16LeBytes(text); }

// Every type and every kind of data a quoted string cannot carry; all of it
// fits code page 1252, so both forms must give it back exactly.
std::vector<Block> codePageDocument() {
  // Beyond each type, the names here look like syntax ("=", a quote, a backslash, "@", "-", edge
  // blanks) and must still read back as names. The odd-length, unterminated, embedded-NUL,
  // lone-surrogate and line-break strings cannot be quoted, and neither can the CJK ones under
  // 1252, so the writer has to keep them as hex data.
  return {
      {RegRoot::LocalMachine,
       "Software\\Kolvane Test",
       {
           sz("", "default"),
           sz("plain", "text"),
           sz("empty", ""),
           sz("escapes", "C:\\a\\\"q\"\\"),
           sz("latin", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"),
           val("expand", REG_EXPAND_SZ_T, regStringData("%SystemRoot%\\x")),
           val("expandEmpty", REG_EXPAND_SZ_T, regStringData("")),
           val("expandLatin", REG_EXPAND_SZ_T, regStringData("Gr\xC3\xBC\xC3\x9F" "e")),
           val("multi", REG_MULTI_SZ_T, regMultiStringData({"one", "two"})),
           val("multiEmpty", REG_MULTI_SZ_T, regMultiStringData({})),
           val("multiTrailingEmpties", REG_MULTI_SZ_T, {0x61, 0, 0, 0, 0, 0, 0, 0}),
           val("dword", REG_DWORD_T, regDwordData(0xFFFFFFFF)),
           val("dwordShort", REG_DWORD_T, {1, 2, 3}),
           val("dwordLong", REG_DWORD_T, {1, 2, 3, 4, 5}),
           val("qword", REG_QWORD_T, regQwordData(0x0102030405060708)),
           val("binary", REG_BINARY_T, {0, 1, 0xFF}),
           val("binaryEmpty", REG_BINARY_T, {}),
           val("binary10k", REG_BINARY_T, counting(10 * 1024)),
           val("none", REG_NONE_T, {1, 2}),
           val("noneEmpty", REG_NONE_T, {}),
           val("bigEndian", REG_DWORD_BIG_ENDIAN_T, {0, 0, 1, 0}),
           val("link", REG_LINK_T, utf16("\\Registry\\Machine\\Software")),
           val("resourceList", REG_RESOURCE_LIST_T, {1, 0, 0, 0}),
           val("fullResource", REG_FULL_RESOURCE_DESCRIPTOR_T, {2, 0}),
           val("requirements", REG_RESOURCE_REQUIREMENTS_LIST_T, {3}),
           val("custom", 0x1000001, {0xAB}),
           val("maxType", 0xFFFFFFFF, {0xCD}),
           val("szNoTerminator", REG_SZ_T, {0x41, 0}),
           val("szOdd", REG_SZ_T, {0x41, 0, 0}),
           val("szEmbeddedNul", REG_SZ_T, {0x61, 0, 0, 0, 0x62, 0, 0, 0}),
           val("szLoneSurrogate", REG_SZ_T, {0x00, 0xD8, 0, 0}),
           sz("szLineBreaks", "one\r\ntwo\n"),
           sz("szCjk", "\xE4\xB8\xAD\xE6\x96\x87"),
           val("expandCjkLatinEnd", REG_EXPAND_SZ_T, regStringData("\xE4\xB8\xAD" "x")),
           sz("=", "equals"),
           sz("a=b", "name with equals"),
           sz("q\"uote", "name with quote"),
           sz("back\\slash\\", "name with backslashes"),
           sz("\"", "just a quote"),
           sz("\\", "just a backslash"),
           sz("@", "not the default"),
           sz("-", "a dash"),
           sz(" padded ", " blanks kept "),
           sz("Gr\xC3\xBC\xC3\x9F" "e", "latin name"),
       }},
      {RegRoot::CurrentUser, "Software\\Empty Key", {}},
      {RegRoot::ClassesRoot, "", {val("rootValue", REG_DWORD_T, regDwordData(1))}},
      {RegRoot::Users, ".DEFAULT\\Control Panel\\Stra\xC3\x9F" "e", {sz("", "")}},
  };
}

// Names and data only the UTF-16 form carries exactly.
std::vector<Block> wideOnlyDocument() {
  const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
  const std::string cjk = "\xE4\xB8\xAD\xE6\x96\x87";                                // 中文
  // The name joining CJK and Cyrillic with "=" must survive as one name, and expandOdd checks that
  // odd-length hex(2) data is kept as stored.
  return {
      {RegRoot::CurrentUser,
       "Software\\" + cyrillic + "\\" + cjk,
       {
           sz(cyrillic, cjk + " " + cyrillic),
           sz(cjk, "\xF0\x9F\x98\x80"),
           val("expandCjk", REG_EXPAND_SZ_T, regStringData("%TEMP%\\" + cjk)),
           val("multiCyrillic", REG_MULTI_SZ_T, regMultiStringData({cyrillic, cjk})),
           val(cjk + "=" + cyrillic, REG_BINARY_T, counting(100)),
           val("expandOdd", REG_EXPAND_SZ_T, {0x41, 0x00, 0x00}),
           val("multiCjkEnd", REG_MULTI_SZ_T, regMultiStringData({"a", cjk})),
       }},
  };
}

// Runs each round trip once per form.
class RoundTrip : public ::testing::TestWithParam<RegTextForm> {};

TEST_P(RoundTrip, EveryTypeAndNameComesBackExactly) {
  const auto doc = codePageDocument();
  // Writer and reader use the same code page; the 8-bit form depends on it matching.
  EXPECT_EQ(describeAll(parseRegText(writeDocument(GetParam(), 1252, doc), 1252)), expectedOps(doc));
}

TEST_P(RoundTrip, DeletionsComeBack) {
  // No code page is given to either side; every name here is ASCII.
  RegTextWriter writer(GetParam());
  writer.beginKey(RegRoot::LocalMachine, "Software\\X");
  writer.deleteValue("gone");
  writer.deleteValue("");
  // A name with "=" and quotes must be escaped by the writer and not split at "=" by the reader.
  writer.deleteValue("a=\"b\"");
  writer.deleteKey(RegRoot::CurrentUser, "Software\\Old");
  // The key deletion yields a single delete-key operation with no open before it.
  EXPECT_EQ(describeAll(parseRegText(writer.bytes())),
            (std::vector<std::string>{
                "open HKEY_LOCAL_MACHINE\\Software\\X",
                "delete-value HKEY_LOCAL_MACHINE\\Software\\X |gone|",
                "delete-value HKEY_LOCAL_MACHINE\\Software\\X ||",
                "delete-value HKEY_LOCAL_MACHINE\\Software\\X |a=\"b\"|",
                "delete-key HKEY_CURRENT_USER\\Software\\Old",
            }));
}

INSTANTIATE_TEST_SUITE_P(Forms, RoundTrip, ::testing::Values(RegTextForm::Regedit4, RegTextForm::Version5),
                         [](const auto& row) { return formName(row.param); });

TEST(RoundTripVersion5, UnicodeNamesAndData) {
  const auto doc = wideOnlyDocument();
  // The reader is called without a code page; the UTF-16 form carries names outside 1252 exactly.
  EXPECT_EQ(describeAll(parseRegText(writeDocument(RegTextForm::Version5, 1252, doc))), expectedOps(doc));
}

TEST(RoundTripRegedit4, TextInTheTargetsCodePage) {
  // Cyrillic names and strings fit code page 1251, Japanese ones 932.
  const std::vector<Block> cyrillic{
      {RegRoot::CurrentUser,
       "Software\\\xD0\x9F\xD1\x80\xD0\xB8",
       {sz("\xD0\x9C\xD0\xB8\xD1\x80", "\xD0\x94\xD0\xB0"),
        val("e", REG_EXPAND_SZ_T, regStringData("%TEMP%\\\xD0\x96"))}}};
  // The code page passed to the writer has to be the one passed to the reader, or the 8-bit bytes
  // decode as other characters.
  EXPECT_EQ(describeAll(parseRegText(writeDocument(RegTextForm::Regedit4, 1251, cyrillic), 1251)),
            expectedOps(cyrillic));
  const std::vector<Block> japanese{
      {RegRoot::CurrentUser,
       "Software\\\xE6\x97\xA5\xE6\x9C\xAC",
       {sz("\xE8\xA1\xA8", "\xE8\xA1\xA8\\\xE6\x97\xA5"),  // 表 ends in the byte of a backslash
        val("m", REG_MULTI_SZ_T, regMultiStringData({"\xE8\xA1\xA8", "\xE6\x9C\xAC"}))}}};
  // Because a two-byte character can end in the backslash byte, the writer must not double that
  // byte and the reader must not take it as an escape.
  EXPECT_EQ(describeAll(parseRegText(writeDocument(RegTextForm::Regedit4, 932, japanese), 932)),
            expectedOps(japanese));
}

TEST(RoundTripRegedit4, ExpandableStringWritesCodePageBytes) {
  RegTextWriter writer(RegTextForm::Regedit4, 1252);
  writer.value(val("e", REG_EXPAND_SZ_T, regStringData("Gr\xC3\xBC\xC3\x9F" "e")));
  const Bytes bytes = writer.bytes();
  // In REGEDIT4, hex(2) holds code-page bytes with a single zero terminator, not UTF-16 pairs.
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("\"e\"=hex(2):47,72,FC,DF,65,00\r\n"), std::string::npos);
}

// Every key and value of a real user hive, written and read back. Its text
// all fits code page 1252, so the 8-bit form must give it back exactly too.
TEST(RoundTripRealHive, EveryKeyAndValueInBothForms) {
  // The directory owns the unpacked fixture and is removed with it at scope end.
  const test::TempDir dir;
  const auto file = test::realFixture("hives/NTUSER.DAT.xz", dir.path());
  // hivex_close is the deleter, so the handle closes on every exit, including a failed ASSERT.
  const std::unique_ptr<hive_h, int (*)(hive_h*)> hive(hivex_open(file.c_str(), 0), hivex_close);
  ASSERT_TRUE(hive) << file;
  std::vector<Block> doc;
  // The generic lambda receives itself as self, since a lambda cannot name itself. The walk is
  // depth-first, with each parent's block pushed before its children's.
  const auto walk = [&](auto&& self, hive_node_h node, const std::string& path) -> void {
    Block block{RegRoot::Users, path, {}};
    // hivex returns zero-terminated, malloc'd arrays of handles, so they are freed with std::free
    // and iterated until a 0 entry.
    std::unique_ptr<hive_value_h, void (*)(void*)> values(hivex_node_values(hive.get(), node), std::free);
    for (std::size_t i = 0; values && values.get()[i]; ++i) {
      const std::unique_ptr<char, void (*)(void*)> name(hivex_value_key(hive.get(), values.get()[i]), std::free);
      hive_type type{};
      std::size_t len = 0;
      const std::unique_ptr<char, void (*)(void*)> data(hivex_value_value(hive.get(), values.get()[i], &type, &len),
                                                         std::free);
      // A value whose name or data cannot be read is skipped, so it is neither written nor
      // expected.
      if (!name || !data) continue;
      const auto* p = reinterpret_cast<const std::uint8_t*>(data.get());
      block.values.push_back(val(name.get(), static_cast<std::uint32_t>(type), Bytes(p, p + len)));
    }
    doc.push_back(std::move(block));
    std::unique_ptr<hive_node_h, void (*)(void*)> children(hivex_node_children(hive.get(), node), std::free);
    for (std::size_t i = 0; children && children.get()[i]; ++i) {
      const std::unique_ptr<char, void (*)(void*)> name(hivex_node_name(hive.get(), children.get()[i]), std::free);
      // A child whose name cannot be read is skipped together with its whole subtree.
      if (name) self(self, children.get()[i], path + "\\" + name.get());
    }
  };
  // Everything is placed under HKEY_USERS, starting from the fixed path "S-1-5-21-test".
  walk(walk, hivex_root(hive.get()), "S-1-5-21-test");
  // Guards against a fixture that opened but yielded almost no keys, which would make the
  // comparison meaningless.
  ASSERT_GT(doc.size(), 100u);

  const auto expected = expectedOps(doc);
  for (const RegTextForm form : {RegTextForm::Version5, RegTextForm::Regedit4}) {
    const auto actual = describeAll(parseRegText(writeDocument(form, 1252, doc)));
    // Sizes first, then element by element with ASSERT, so the first mismatch stops with its index
    // and form instead of printing every line.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(actual[i], expected[i]) << formName(form) << " operation " << i;
  }
}

// ---------------------------------------------------------------- reader

struct ReaderCase {
  const char* label;
  RegTextForm form;
  std::string body;  // the file after its header line
  // The describe lines the parse must return, in order.
  std::vector<std::string> ops;
};

class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

// fileFor adds no final CR LF, so each body controls the file's end.
TEST_P(ReaderTable, ReadsEveryLine) {
  const ReaderCase& c = GetParam();
  EXPECT_EQ(describeAll(parseRegText(fileFor(c.form, c.body))), c.ops);
}

// Short aliases keep the table rows readable.
constexpr auto R4 = RegTextForm::Regedit4;
constexpr auto V5 = RegTextForm::Version5;
const std::string kOpenA = "open HKEY_LOCAL_MACHINE\\A";

// The rows show that root names match short or long and in any case, and that the last "]" closes
// a key line. Comment lines start with ";" or "//", and continued hex allows blanks and tabs.
// Quoted strings become type 1 UTF-16 with a terminator, and REGEDIT4 hex(2)/hex(7) are widened
// from the code page unless the data ends in three zero bytes. There are seven deletion spellings.
// A bare name is trimmed, and an unknown escape such as \t keeps its backslash.
INSTANTIATE_TEST_SUITE_P(
    Table, ReaderTable,
    ::testing::Values(
        ReaderCase{"header_only", R4, "", {}},
        ReaderCase{"short_root_names", R4,
                   "\r\n[hkcr\\a]\r\n[HKU\\b]\r\n[hkus\\c]\r\n[HKPD]\r\n[HkCc\\d]\r\n[HKDD\\e]\r\n"
                   "[HKEY_current_USER\\f]\r\n[HKCU\\]\r\n",
                   {"open HKEY_CLASSES_ROOT\\a", "open HKEY_USERS\\b", "open HKEY_USERS\\c",
                    "open HKEY_PERFORMANCE_DATA\\", "open HKEY_CURRENT_CONFIG\\d", "open HKEY_DYN_DATA\\e",
                    "open HKEY_CURRENT_USER\\f", "open HKEY_CURRENT_USER\\"}},
        ReaderCase{"key_path_normalised", R4, "\r\n[HKLM\\\\A\\\\\\B\\]\r\n", {"open HKEY_LOCAL_MACHINE\\A\\B"}},
        ReaderCase{"key_name_keeps_blanks_and_brackets", R4, "\r\n  [HKLM\\ a]b ]  \r\n",
                   {"open HKEY_LOCAL_MACHINE\\ a]b "}},
        ReaderCase{"comments_and_blank_lines", R4,
                   "; top\r\n// more\r\n\r\n[HKLM\\A]\r\n;\"v\"=\"x\"\r\n   \r\n// \"w\"=\"x\"\r\n\"w\"=\"y\"\r\n",
                   {kOpenA, "set HKEY_LOCAL_MACHINE\\A |w| 1:79,00,00,00"}},
        ReaderCase{"continued_hex", R4, "\r\n[HKLM\\A]\r\n\"b\"=hex:01,\\\r\n  02 , \\\r\n\t03\r\n",
                   {kOpenA, "set HKEY_LOCAL_MACHINE\\A |b| 3:01,02,03"}},
        ReaderCase{"prefixes_any_case", R4,
                   "\r\n[HKLM\\A]\r\n\"a\"=HEX:0a\r\n\"b\"=Hex(B):01,02,03,04,05,06,07,08\r\n\"c\"=DWORD:FF\r\n"
                   "\"d\"=hex(A):ff\r\n",
                   {kOpenA, "set HKEY_LOCAL_MACHINE\\A |a| 3:0A", "set HKEY_LOCAL_MACHINE\\A |b| 11:01,02,03,04,05,06,07,08",
                    "set HKEY_LOCAL_MACHINE\\A |c| 4:FF,00,00,00", "set HKEY_LOCAL_MACHINE\\A |d| 10:FF"}},
        ReaderCase{"regedit4_strings_from_code_page", R4,
                   "\r\n[HKLM\\A]\r\n\"e\"=hex(2):41,E9,00\r\n\"m\"=hex(7):61,00,62,00,00\r\n",
                   {kOpenA, "set HKEY_LOCAL_MACHINE\\A |e| 2:41,00,E9,00,00,00",
                    "set HKEY_LOCAL_MACHINE\\A |m| 7:61,00,00,00,62,00,00,00,00,00"}},
        ReaderCase{"regedit4_three_zero_bytes_are_utf16", R4, "\r\n[HKLM\\A]\r\n\"e\"=hex(2):41,00,00,00\r\n",
                   {kOpenA, "set HKEY_LOCAL_MACHINE\\A |e| 2:41,00,00,00"}},
        ReaderCase{"regedit4_name_from_code_page", R4, "\r\n[HKLM\\Gr\xFC\xDF" "e]\r\n\"\xE9\"=\"\xFC\"\r\n",
                   {"open HKEY_LOCAL_MACHINE\\Gr\xC3\xBC\xC3\x9F" "e",
                    "set HKEY_LOCAL_MACHINE\\Gr\xC3\xBC\xC3\x9F" "e |\xC3\xA9| 1:FC,00,00,00"}},
        ReaderCase{"version5_hex_strings_as_stored", V5, "\r\n[HKLM\\A]\r\n\"e\"=hex(2):41,00\r\n",
                   {kOpenA, "set HKEY_LOCAL_MACHINE\\A |e| 2:41,00"}},
        ReaderCase{"version5_unicode", V5,
                   "\r\n[HKCU\\Gr\xC3\xBC\xC3\x9F" "e]\r\n\"\xD0\x9F\"=\"\xE4\xB8\xAD\"\r\n",
                   {"open HKEY_CURRENT_USER\\Gr\xC3\xBC\xC3\x9F" "e",
                    "set HKEY_CURRENT_USER\\Gr\xC3\xBC\xC3\x9F" "e |\xD0\x9F| 1:2D,4E,00,00"}},
        ReaderCase{"version5_lf_only_no_trailing_line", V5, "\n[HKLM\\A]\n\"v\"=\"x\"",
                   {kOpenA, "set HKEY_LOCAL_MACHINE\\A |v| 1:78,00,00,00"}},
        ReaderCase{"deletion_forms", R4,
                   "\r\n[HKLM\\A]\r\n\"a\"=-\r\n@=-\r\n-\"b\"\r\n- \"c\"\r\n-@\r\n-\"d\"=\r\n\"e\" = - \r\n",
                   {kOpenA, "delete-value HKEY_LOCAL_MACHINE\\A |a|", "delete-value HKEY_LOCAL_MACHINE\\A ||",
                    "delete-value HKEY_LOCAL_MACHINE\\A |b|", "delete-value HKEY_LOCAL_MACHINE\\A |c|",
                    "delete-value HKEY_LOCAL_MACHINE\\A ||", "delete-value HKEY_LOCAL_MACHINE\\A |d|",
                    "delete-value HKEY_LOCAL_MACHINE\\A |e|"}},
        ReaderCase{"names_and_escapes", R4,
                   "\r\n[HKLM\\A]\r\n\"a=b\"=\"1\"\r\n\"q\\\"u\"=\"2\"\r\n\"b\\\\s\"=\"3\"\r\n@=\"4\"\r\n"
                   "bare name = \"5\"\r\n\"x\\y\"=\"6\"\r\n\"s\"=\"C:\\\\d\\\\\\\"q\\\"\\t\"\r\n",
                   {kOpenA, "set HKEY_LOCAL_MACHINE\\A |a=b| 1:31,00,00,00",
                    "set HKEY_LOCAL_MACHINE\\A |q\"u| 1:32,00,00,00", "set HKEY_LOCAL_MACHINE\\A |b\\s| 1:33,00,00,00",
                    "set HKEY_LOCAL_MACHINE\\A || 1:34,00,00,00", "set HKEY_LOCAL_MACHINE\\A |bare name| 1:35,00,00,00",
                    "set HKEY_LOCAL_MACHINE\\A |x\\y| 1:36,00,00,00",
                    "set HKEY_LOCAL_MACHINE\\A |s| 1:43,00,3A,00,5C,00,64,00,5C,00,22,00,71,00,22,00,5C,00,74,00,00,00"}}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(RegTextReader, OddUtf16ByteCountLosesOnlyTheLastHalfCharacter) {
  // One stray byte after an even-length UTF-16 body; the parse must still give the same two
  // operations.
  Bytes file = fileFor(V5, "\r\n[HKLM\\A]\r\n\"v\"=\"x\"\r\n");
  file.push_back(0x41);
  EXPECT_EQ(describeAll(parseRegText(file)),
            (std::vector<std::string>{kOpenA, "set HKEY_LOCAL_MACHINE\\A |v| 1:78,00,00,00"}));
}

struct BadFile {
  const char* label;
  // The file as given to parseRegText; it may be empty or hold a non-text header.
  Bytes bytes;
  std::string messagePart;
};

// Raw bytes, for REGEDIT4 text or for UTF-8 text.
Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

class RejectedFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(RejectedFiles, ThrowWithReason) {
  try {
    // Only RegTextError is caught; any other exception escapes and fails the test.
    parseRegText(GetParam().bytes);
    FAIL() << "accepted";
  } catch (const RegTextError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
  }
}

const std::string kHeaderMessage = "starts neither with";

// The header must match exactly: REGEDIT4 only as plain bytes, not in UTF-16 or after a UTF-8 BOM.
// Version 5 is refused when its UTF-16 text has no FF FE. A continued value that is not finished
// is reported at the line where it started, and a value line after a key deletion counts as
// outside any key.
INSTANTIATE_TEST_SUITE_P(
    Table, RejectedFiles,
    ::testing::Values(
        BadFile{"empty", {}, kHeaderMessage}, BadFile{"lone_ff", {0xFF}, kHeaderMessage},
        BadFile{"bom_only", {0xFF, 0xFE}, kHeaderMessage},
        BadFile{"other_header", bytesOf("REGEDIT5\r\n"), kHeaderMessage},
        BadFile{"utf8_bom", bytesOf("\xEF\xBB\xBFREGEDIT4\r\n"), kHeaderMessage},
        BadFile{"header_with_more_text", bytesOf("REGEDIT45\r\n"), kHeaderMessage},
        BadFile{"utf16_without_bom", utf8ToUtf16LeBytes("Windows Registry Editor Version 5.00\r\n"), kHeaderMessage},
        BadFile{"regedit4_in_utf16", concat({0xFF, 0xFE}, utf8ToUtf16LeBytes("REGEDIT4\r\n")), kHeaderMessage},
        BadFile{"unknown_root", bytesOf("REGEDIT4\r\n\r\n[HKLM\\A]\r\n[HKEY_NOWHERE\\A]\r\n"),
                "line 4: unknown root key \"HKEY_NOWHERE\""},
        BadFile{"unknown_root_in_deletion", bytesOf("REGEDIT4\r\n[-HKXX\\A]\r\n"), "line 2"},
        BadFile{"empty_key_line", bytesOf("REGEDIT4\r\n[]\r\n"), "line 2"},
        BadFile{"value_before_any_key", bytesOf("REGEDIT4\r\n\r\n\"v\"=\"x\"\r\n[HKLM\\A]\r\n"),
                "line 3: a value line outside any key"},
        BadFile{"value_after_key_deletion", bytesOf("REGEDIT4\r\n[-HKLM\\A]\r\n\"v\"=\"x\"\r\n"),
                "line 3: a value line outside any key"},
        BadFile{"key_line_cut_short", bytesOf("REGEDIT4\r\n[HKLM\\A]\r\n[HKLM\\B\r\n\"v\"=\"x\"\r\n"),
                "line 3: the key line has no closing"},
        BadFile{"continuation_cut_by_end_of_file", bytesOf("REGEDIT4\r\n[HKLM\\A]\r\n\"b\"=hex:01,02,\\"),
                "line 3: the continued line is cut short"},
        BadFile{"continuation_cut_by_blank_line", bytesOf("REGEDIT4\r\n[HKLM\\A]\r\n\"b\"=hex:01,\\\r\n\r\n  02\r\n"),
                "line 3: the continued line is cut short"},
        BadFile{"continuation_cut_by_key_line",
                bytesOf("REGEDIT4\r\n[HKLM\\A]\r\n\"b\"=hex:01,\\\r\n[HKLM\\B]\r\n\"c\"=hex:03\r\n"),
                "line 3: the continued line is cut short"},
        BadFile{"lone_backslash_line", bytesOf("REGEDIT4\r\n[HKLM\\A]\r\n\\\r\n"), "line 3"},
        // hivex would cut the name at the NUL and change another key or value
        BadFile{"nul_in_key_name",
                concat({0xFF, 0xFE}, utf8ToUtf16LeBytes("Windows Registry Editor Version 5.00\r\n[HKLM\\A\0B]\r\n"sv)),
                "line 2: a NUL character in the key name"},
        BadFile{"nul_in_value_name", bytesOf("REGEDIT4\r\n[HKLM\\A]\r\n\"a\0b\"=\"x\"\r\n"sv),
                "line 3: a NUL character in the value name"}),
    [](const auto& row) { return std::string(row.param.label); });

// Each line alone after a key line refuses the whole file, by its number.
class MalformedValueLines : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedValueLines, RefuseTheFile) {
  const Bytes file = fileFor(R4, "[HKLM\\A]\r\n\"ok\"=dword:1\r\n" + std::string(GetParam()) + "\r\n\"ok2\"=dword:2\r\n");
  try {
    parseRegText(file);
    FAIL() << "accepted";
  } catch (const RegTextError& e) {
    EXPECT_NE(std::string(e.what()).find("line 4: "), std::string::npos) << e.what();
  }
}

// Each row breaks one rule: a bad hex digit, a three-digit byte, a DWORD of nine digits, an empty
// or non-hex DWORD, an unclosed string or text after it, the qword prefix, a broken hex type or
// one too large, a missing colon, a name with no "=", an unclosed name, a lone "@" or "-", and an
// empty value.
INSTANTIATE_TEST_SUITE_P(Table, MalformedValueLines,
                         ::testing::Values("\"a\"=hex:01,0G", "\"a\"=hex:012", "\"a\"=dword:123456789", "\"a\"=dword:",
                                           "\"a\"=dword:xyz", "\"a\"=\"abc", "\"a\"=\"x\" y", "\"a\"=qword:1",
                                           "\"a\"=hex(", "\"a\"=hex():01", "\"a\"=hex(123456789):01", "\"a\"=hex(2)01",
                                           "\"a\"", "=x", "\"a\"x=\"y\"", "\"unclosed=\"x\"", "@", "-\"e\"x", "-",
                                           "\"a\"=", "garbage"));

// Version 5 text saved by an editor in UTF-8 reads as the UTF-16 file does.
TEST(RegTextReader, Version5InUtf8WithOrWithoutByteOrderMark) {
  const std::string text =
      std::string(kVersion5Header) + "\r\n\r\n[HKCU\\Gr\xC3\xBC\xC3\x9F" "e]\r\n\"\xD0\x9F\"=\"\xE4\xB8\xAD\"\r\n"
      "\"e\"=hex(2):41,00,00,00\r\n";
  // The UTF-16 parse is the reference the two UTF-8 spellings must match.
  const auto expected = describeAll(parseRegText(concat({0xFF, 0xFE}, utf8ToUtf16LeBytes(text))));
  // Guards that the reference itself holds the open and both sets, so matching it is not trivially
  // true.
  EXPECT_EQ(expected.size(), 3u);
  EXPECT_EQ(describeAll(parseRegText(bytesOf(text))), expected);
  EXPECT_EQ(describeAll(parseRegText(concat({0xEF, 0xBB, 0xBF}, bytesOf(text)))), expected);
}

// A file cut at any byte (a damaged archive entry) is read or refused, never
// read past its end.
TEST(RegTextReader, EveryTruncationIsSafe) {
  // Both forms are cut, since each has its own decoding path.
  for (const RegTextForm form : {RegTextForm::Regedit4, RegTextForm::Version5}) {
    RegTextWriter writer(form);
    writer.beginKey(RegRoot::LocalMachine, "Software\\A");
    writer.value(sz("s", "C:\\x\"y\""));
    writer.value(val("b", REG_BINARY_T, counting(60)));
    writer.value(val("e", REG_EXPAND_SZ_T, regStringData("%TEMP%")));
    writer.deleteKey(RegRoot::CurrentUser, "X");
    const Bytes full = writer.bytes();
    // Runs every prefix length from 0 to the full size, including the empty file and the whole
    // file. Each prefix must return or throw RegTextError; any other exception fails.
    for (std::size_t n = 0; n <= full.size(); ++n) {
      try {
        parseRegText(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
      } catch (const RegTextError&) {
      }
    }
  }
}

// ---------------------------------------------------------------- value helpers

TEST(RegRootNames, LongNamesReadBack) {
  // Every named root must read back from its own long name.
  for (const RegRoot root : {RegRoot::ClassesRoot, RegRoot::CurrentUser, RegRoot::LocalMachine, RegRoot::Users,
                             RegRoot::PerformanceData, RegRoot::CurrentConfig, RegRoot::DynData})
    EXPECT_EQ(parseRootName(rootLongName(root)), root) << rootLongName(root);
  // An unnamed root gives its decimal number as its long name.
  EXPECT_EQ(rootLongName(static_cast<RegRoot>(7u)), "7");
  EXPECT_EQ(parseRootName("hkey_users"), RegRoot::Users);
  // parseRootName takes only the bare name; a trailing backslash makes it no match.
  EXPECT_EQ(parseRootName("HKLM\\"), std::nullopt);
  EXPECT_EQ(parseRootName(""), std::nullopt);
}

TEST(RegValueData, StringsStopAtTheirTerminators) {
  // Decoding stops at the first zero UTF-16 unit, so "c" after it is ignored.
  EXPECT_EQ(regDataAsString({0x61, 0, 0x62, 0, 0, 0, 0x63, 0}), "ab");
  // A trailing odd byte is dropped, leaving just "a".
  EXPECT_EQ(regDataAsString({0x61, 0, 0x62}), "a");
  EXPECT_EQ(regDataAsString({}), "");
  // The empty middle entry is not read back as an element.
  EXPECT_EQ(regDataAsMultiString(regMultiStringData({"one", "", "two"})), (std::vector<std::string>{"one", "two"}));
  // The list ends at the first empty string, so "b" after the double terminator is not read.
  EXPECT_EQ(regDataAsMultiString({0x61, 0, 0, 0, 0, 0, 0x62, 0, 0, 0}), (std::vector<std::string>{"a"}));
  // A final string with no terminator is still returned.
  EXPECT_EQ(regDataAsMultiString({0x61, 0, 0, 0, 0x62, 0}), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(regDataAsMultiString(regMultiStringData({})), (std::vector<std::string>{}));
}

TEST(RegValueData, NumbersByType) {
  // DWORD data is little-endian, so bytes 01 02 03 04 read as 0x04030201.
  EXPECT_EQ(regDataAsNumber(val("", REG_DWORD_T, {1, 2, 3, 4})), 0x04030201u);
  // The big-endian type reads the same bytes in order, giving 0x01020304.
  EXPECT_EQ(regDataAsNumber(val("", REG_DWORD_BIG_ENDIAN_T, {1, 2, 3, 4})), 0x01020304u);
  EXPECT_EQ(regDataAsNumber(val("", REG_QWORD_T, regQwordData(0x1122334455667788))), 0x1122334455667788u);
  // Only exactly 4 bytes for DWORD and 8 for QWORD give a number; other lengths, and non-numeric
  // types such as binary, give nullopt.
  EXPECT_EQ(regDataAsNumber(val("", REG_DWORD_T, {1, 2, 3})), std::nullopt);
  EXPECT_EQ(regDataAsNumber(val("", REG_QWORD_T, {1, 2, 3, 4})), std::nullopt);
  EXPECT_EQ(regDataAsNumber(val("", REG_BINARY_T, {1, 2, 3, 4})), std::nullopt);
}

}  // namespace
}  // namespace kv::platform
