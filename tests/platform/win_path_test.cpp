/*
 * Tests WinPath, which parses Windows path text into a drive or UNC path with an optional stream
 * and prints it in one canonical form. Parsing normalizes separators, the drive letter's case, "."
 * and "..", and trailing dots and blanks. It strips NT, literal and device prefixes and rejects
 * relative, wildcard, control-character and over-long text. Each accepted row must also parse back
 * from its canonical text to an equal path. The other tests cover a path's parts, its parent, file
 * name and extension, joining relative text, and comparison without regard to case.
 */
#include "platform/win_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace kv::platform {
namespace {

struct ParseCase {
  const char* label;
  std::string text;
  std::optional<std::string> canonical;  // nullopt: rejected
};

// Test names show the row's label, not its bytes.
void PrintTo(const ParseCase& row, std::ostream* out) { *out << row.label; }

class WinPathParse : public ::testing::TestWithParam<ParseCase> {};

// Reparsing the canonical text checks that str() loses nothing that equality looks at.
TEST_P(WinPathParse, GivesCanonicalTextOrRejects) {
  const auto path = WinPath::parse(GetParam().text);
  ASSERT_EQ(path.has_value(), GetParam().canonical.has_value()) << GetParam().text;
  if (path) {
    EXPECT_EQ(path->str(), *GetParam().canonical);
    EXPECT_EQ(WinPath::parse(path->str()), path) << "canonical text parses back to the same path";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WinPathParse,
    ::testing::Values(
        ParseCase{"plain", "C:\\Windows\\System32", "C:\\Windows\\System32"},
        ParseCase{"lower_drive_and_slashes", "c:/windows/x.exe", "C:\\windows\\x.exe"},
        ParseCase{"doubled_separators", "C:\\\\a\\\\b\\", "C:\\a\\b"},
        ParseCase{"dot_and_dotdot", "C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
        ParseCase{"dotdot_stops_at_root", "C:\\..\\..\\a", "C:\\a"},
        ParseCase{"trailing_dots_and_blanks", "C:\\Windows. \\notepad.exe...  ", "C:\\Windows\\notepad.exe"},
        ParseCase{"only_dots_name", "C:\\a\\...\\b", "C:\\a\\b"},
        ParseCase{"root", "C:\\", "C:\\"},
        ParseCase{"bare_drive", "d:", "D:\\"},
        ParseCase{"non_ascii", "C:\\Users\\J\xC3\xB6rg", "C:\\Users\\J\xC3\xB6rg"},
        ParseCase{"nt_prefix", "\\??\\C:\\Windows\\x.sys", "C:\\Windows\\x.sys"},
        ParseCase{"literal_prefix", "\\\\?\\C:\\Temp\\a.txt", "C:\\Temp\\a.txt"},
        ParseCase{"literal_keeps_trailing_dot", "\\\\?\\C:\\Temp\\evil.", "\\\\?\\C:\\Temp\\evil."},
        ParseCase{"literal_keeps_trailing_blank", "\\??\\C:\\x \\y", "\\\\?\\C:\\x \\y"},
        ParseCase{"literal_rejects_dotdot", "\\\\?\\C:\\a\\..\\b", std::nullopt},
        ParseCase{"literal_slash_is_no_separator", "\\\\?\\C:/a", std::nullopt},
        ParseCase{"device_prefix", "\\\\.\\C:\\a\\..\\b", "C:\\b"},
        ParseCase{"device_other_than_drive", "\\\\.\\PhysicalDrive0", std::nullopt},
        ParseCase{"unc", "\\\\server\\share\\dir\\f.txt", "\\\\server\\share\\dir\\f.txt"},
        ParseCase{"unc_slashes", "//server/share/x", "\\\\server\\share\\x"},
        ParseCase{"unc_dotdot_stops_at_share", "\\\\server\\share\\..\\x", "\\\\server\\share\\x"},
        ParseCase{"unc_literal", "\\\\?\\UNC\\server\\share\\x", "\\\\server\\share\\x"},
        ParseCase{"unc_nt", "\\??\\unc\\srv\\sh", "\\\\srv\\sh"},
        ParseCase{"unc_without_share", "\\\\server", std::nullopt},
        ParseCase{"stream", "C:\\f.txt:Zone.Identifier", "C:\\f.txt:Zone.Identifier"},
        ParseCase{"stream_with_type", "C:\\f.txt:Zone.Identifier:$data", "C:\\f.txt:Zone.Identifier"},
        ParseCase{"main_stream", "C:\\f.txt::$DATA", "C:\\f.txt"},
        ParseCase{"stream_other_type", "C:\\dir:$I30:$INDEX_ALLOCATION", std::nullopt},
        ParseCase{"stream_not_last", "C:\\a:s\\b", std::nullopt},
        ParseCase{"empty_stream", "C:\\f:", std::nullopt},
        ParseCase{"stream_without_file", "C:\\:s", std::nullopt},
        ParseCase{"relative", "Windows\\x", std::nullopt},
        ParseCase{"rooted_without_drive", "\\Windows\\x", std::nullopt},
        ParseCase{"drive_relative", "C:Windows", std::nullopt},
        ParseCase{"empty", "", std::nullopt},
        ParseCase{"wildcard", "C:\\Windows\\*.exe", std::nullopt},
        ParseCase{"question_mark", "C:\\a?b", std::nullopt},
        ParseCase{"control_character", "C:\\a\x01" "b", std::nullopt},
        ParseCase{"embedded_nul", std::string("C:\\a\0b", 6), std::nullopt},
        ParseCase{"too_long", "C:\\" + std::string(kMaxWinPathBytes, 'a'), std::nullopt}),
    [](const auto& row) { return row.param.label; });

// The drive letter is uppercased. names() holds neither the drive nor the stream, and for UNC it
// holds neither the server nor the share.
TEST(WinPathParts, DriveNamesStreamAndShare) {
  const auto file = WinPath::parse("c:\\Program Files\\App\\app.exe:Zone.Identifier");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->drive(), 'C');
  EXPECT_FALSE(file->isUnc());
  EXPECT_EQ(file->names(), (std::vector<std::string>{"Program Files", "App", "app.exe"}));
  EXPECT_EQ(file->stream(), "Zone.Identifier");

  const auto unc = WinPath::parse("\\\\fileserver\\Public\\a.doc");
  ASSERT_TRUE(unc);
  EXPECT_TRUE(unc->isUnc());
  EXPECT_EQ(unc->server(), "fileserver");
  EXPECT_EQ(unc->share(), "Public");
  EXPECT_EQ(unc->names(), (std::vector<std::string>{"a.doc"}));
}

struct PartsCase {
  const char* label;
  const char* text;
  const char* parent;
  const char* fileName;
  const char* extension;
};

void PrintTo(const PartsCase& row, std::ostream* out) { *out << row.label; }

class WinPathNavigation : public ::testing::TestWithParam<PartsCase> {};

// The parent drops both the last name and the stream, and a root is its own parent with an empty
// name. The extension runs from the last dot, so ".hidden" is all extension.
TEST_P(WinPathNavigation, ParentFileNameExtension) {
  const auto path = WinPath::parse(GetParam().text);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->parent().str(), GetParam().parent);
  EXPECT_EQ(path->fileName(), GetParam().fileName);
  EXPECT_EQ(path->extension(), GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WinPathNavigation,
    ::testing::Values(PartsCase{"file", "C:\\Windows\\notepad.exe", "C:\\Windows", "notepad.exe", ".exe"},
                      PartsCase{"two_dots", "C:\\a\\x.tar.gz", "C:\\a", "x.tar.gz", ".gz"},
                      PartsCase{"no_extension", "C:\\a\\README", "C:\\a", "README", ""},
                      PartsCase{"dot_name", "C:\\a\\.hidden", "C:\\a", ".hidden", ".hidden"},
                      PartsCase{"stream_dropped", "C:\\a\\f.txt:s", "C:\\a", "f.txt", ".txt"},
                      PartsCase{"top_level", "C:\\boot.ini", "C:\\", "boot.ini", ".ini"},
                      PartsCase{"root", "C:\\", "C:\\", "", ""},
                      PartsCase{"unc", "\\\\srv\\sh\\d\\f.log", "\\\\srv\\sh\\d", "f.log", ".log"}),
    [](const auto& row) { return row.param.label; });

struct JoinCase {
  const char* label;
  const char* relative;
  std::optional<std::string> joined;
};

void PrintTo(const JoinCase& row, std::ostream* out) { *out << row.label; }

class WinPathJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(WinPathJoin, AppendsWithWin32Rules) {
  // The base carries the stream ":ads", and joining drops it; e.g. joining "" gives
  // "C:\Windows\System32".
  const auto base = WinPath::parse("C:\\Windows\\System32:ads");
  ASSERT_TRUE(base);
  const auto joined = base->join(GetParam().relative);
  ASSERT_EQ(joined.has_value(), GetParam().joined.has_value());
  if (joined) {
    EXPECT_EQ(joined->str(), *GetParam().joined);
  }
}

// Relative text is cleaned as parse cleans it, with slashes, "." and trailing dots and blanks
// removed, and ".." climbs. Absolute or rooted text and the character "|" are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, WinPathJoin,
    ::testing::Values(JoinCase{"name", "drivers\\etc\\hosts", "C:\\Windows\\System32\\drivers\\etc\\hosts"},
                      JoinCase{"up", "..\\explorer.exe", "C:\\Windows\\explorer.exe"},
                      JoinCase{"slashes_and_dots", "./a/b. ", "C:\\Windows\\System32\\a\\b"},
                      JoinCase{"stream", "x.dll:s", "C:\\Windows\\System32\\x.dll:s"},
                      JoinCase{"nothing", "", "C:\\Windows\\System32"},
                      JoinCase{"absolute", "D:\\x", std::nullopt},
                      JoinCase{"rooted", "\\x", std::nullopt},
                      JoinCase{"forbidden", "a|b", std::nullopt}),
    [](const auto& row) { return row.param.label; });

// Names, streams, UNC server and share compare without case, non-ASCII letters included. The
// drive, an extra name, a stream, and the literal form with its trailing dot still make paths
// differ.
TEST(WinPathCompare, IgnoresCaseOfNamesStreamsAndShares) {
  EXPECT_EQ(WinPath::parse("c:\\WINDOWS\\system32"), WinPath::parse("C:\\Windows\\System32"));
  EXPECT_EQ(WinPath::parse("C:\\\xC3\x84rger:S"), WinPath::parse("C:\\\xC3\xA4RGER:s"));  // Ärger / äRGER
  EXPECT_EQ(WinPath::parse("\\\\SRV\\Share\\x"), WinPath::parse("\\\\srv\\SHARE\\X"));
  EXPECT_NE(WinPath::parse("C:\\a"), WinPath::parse("D:\\a"));
  EXPECT_NE(WinPath::parse("C:\\a\\b"), WinPath::parse("C:\\a"));
  EXPECT_NE(WinPath::parse("C:\\a:s"), WinPath::parse("C:\\a"));
  EXPECT_NE(WinPath::parse("\\\\?\\C:\\a."), WinPath::parse("C:\\a"));
}

}  // namespace
}  // namespace kv::platform
