/*
 * Checks DriveMap, which maps drive letters to host folders and resolves Windows paths onto them,
 * matching each name without regard to case and keeping the stored case. The fixture builds C: and
 * D: trees with case twins, a name ending in a dot, a stream and two directory links, then maps C,
 * D and an absent folder as F. The table test parses each path with WinPath::parse and compares
 * state, host path, stream, link flag and refusal. The other tests cover existingHostPath,
 * hostToWindows, the mapping rules and the text form of a map.
 */
#include "platform/drive_map.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "platform/file_streams.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// Parent folders are created first; each file holds one byte, so it is a regular, non-empty file.
void makeFile(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

// C: and D: over a small tree whose names are in mixed case.
class DriveMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    makeFile(root() / "C/Windows/System32/drivers/etc/hosts");
    makeFile(root() / "C/Program Files/App/app.exe");
    // Readme.TXT and README.txt differ only in case, so resolution must choose: the exact spelling
    // wins, otherwise the name that sorts first, README.txt, since E sorts before e.
    makeFile(root() / "C/Mixed/Readme.TXT");
    makeFile(root() / "C/Mixed/README.txt");
    makeFile(root() / "C/evil.");
    makeFile(root() / "D/Data/report.txt");
    makeFile(root() / "outside/secret.txt");
    // A junction on an ntfs-3g mount shows as a symlink too.
    fs::create_directory_symlink(root() / "outside", root() / "C/Linked");
    // A link pointing back inside C:, refused the same way as the one pointing outside.
    fs::create_directory_symlink(root() / "C/Windows/System32/drivers/etc", root() / "C/Inner");
    std::error_code ec;
    // Gives app.exe a Zone.Identifier stream so stream rows have something to find; errors come
    // back in ec rather than as exceptions.
    host::writeStream(root() / "C/Program Files/App/app.exe", "Zone.Identifier", {'3'}, ec);
    ASSERT_FALSE(ec) << ec.message();
    // Letters are accepted in either case and D's folder may end in a separator; F maps to a
    // folder that does not exist, which map accepts.
    ASSERT_TRUE(drives.map('c', root() / "C"));
    ASSERT_TRUE(drives.map('D', root() / "D/"));
    ASSERT_TRUE(drives.map('F', root() / "not-there"));
  }

  const fs::path& root() const { return temp.path(); }

  // Text that WinPath::parse rejects gives a default ResolvedPath without consulting the map.
  ResolvedPath resolve(const std::string& text) const {
    const auto path = WinPath::parse(text);
    return path ? drives.resolve(*path) : ResolvedPath{};
  }

  test::TempDir temp;
  DriveMap drives;
};

struct ResolveCase {
  const char* label;
  const char* winPath;
  PathState state;
  const char* host;  // relative to the temporary folder; "" when Unknown
  const char* stream;
  bool isLink = false;
  // Empty unless the path was refused; the link rows expect a message naming the link in the
  // spelling of the path given, such as C:\linked.
  const char* refusal = "";
};

// Test names show the row's label, not its bytes.
void PrintTo(const ResolveCase& row, std::ostream* out) { *out << row.label; }

class DriveMapResolve : public DriveMapTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(DriveMapResolve, FindsStoredCaseOrSaysWhy) {
  const ResolveCase& c = GetParam();
  const ResolvedPath resolved = resolve(c.winPath);
  EXPECT_EQ(resolved.state, c.state);
  // A non-empty host is joined onto the temporary folder; an empty one must match an empty path.
  EXPECT_EQ(resolved.hostPath, *c.host ? root() / c.host : fs::path());
  EXPECT_EQ(resolved.stream, c.stream);
  EXPECT_EQ(resolved.isLink, c.isLink);
  EXPECT_EQ(resolved.refusal, c.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriveMapResolve,
    ::testing::Values(
        ResolveCase{"other_case", "C:\\WINDOWS\\system32\\DRIVERS\\etc\\HOSTS", PathState::Exists,
                    "C/Windows/System32/drivers/etc/hosts", ""},
        ResolveCase{"trailing_dots_and_blanks", "c:\\Windows.\\System32 \\drivers", PathState::Exists,
                    "C/Windows/System32/drivers", ""},
        ResolveCase{"nt_prefix", "\\??\\C:\\windows\\system32", PathState::Exists, "C/Windows/System32", ""},
        ResolveCase{"literal_prefix", "\\\\?\\C:\\Windows\\System32", PathState::Exists, "C/Windows/System32", ""},
        ResolveCase{"literal_trailing_dot", "\\\\?\\C:\\EVIL.", PathState::Exists, "C/evil.", ""},
        ResolveCase{"trailing_dot_dropped", "C:\\evil.", PathState::Missing, "C/evil", ""},
        ResolveCase{"missing_keeps_found_case", "C:\\windows\\NewDir\\File.TXT", PathState::Missing,
                    "C/Windows/NewDir/File.TXT", ""},
        ResolveCase{"below_a_file", "C:\\Windows\\System32\\drivers\\etc\\hosts\\x", PathState::Missing,
                    "C/Windows/System32/drivers/etc/hosts/x", ""},
        ResolveCase{"exact_name_first", "C:\\Mixed\\Readme.TXT", PathState::Exists, "C/Mixed/Readme.TXT", ""},
        ResolveCase{"smallest_of_case_twins", "C:\\mixed\\readme.txt", PathState::Exists, "C/Mixed/README.txt",
                    ""},
        ResolveCase{"root", "C:\\", PathState::Exists, "C", ""},
        ResolveCase{"second_drive", "d:\\DATA\\Report.TXT", PathState::Exists, "D/Data/report.txt", ""},
        ResolveCase{"stream_other_case", "C:\\Program Files\\App\\APP.EXE:zone.identifier", PathState::Exists,
                    "C/Program Files/App/app.exe", "Zone.Identifier"},
        ResolveCase{"missing_stream", "C:\\Program Files\\App\\app.exe:other", PathState::Missing,
                    "C/Program Files/App/app.exe", "other"},
        ResolveCase{"mapped_root_absent", "F:\\x", PathState::Missing, "not-there/x", ""},
        ResolveCase{"mapped_root_absent_itself", "F:\\", PathState::Missing, "not-there", ""},
        ResolveCase{"unmapped_drive", "E:\\Windows", PathState::Unknown, "", ""},
        ResolveCase{"unc", "\\\\server\\share\\Windows", PathState::Unknown, "", ""},
        ResolveCase{"malformed", "Windows\\System32", PathState::Unknown, "", ""},
        // A link is never passed through, wherever it points; the path that
        // ends at one names the link itself.
        ResolveCase{"through_link_out_of_the_target", "C:\\linked\\Secret.txt", PathState::Unknown, "", "", false,
                    "C:\\linked is a link; paths through links are not followed"},
        ResolveCase{"through_link_inside_the_target", "C:\\Inner\\hosts", PathState::Unknown, "", "", false,
                    "C:\\Inner is a link; paths through links are not followed"},
        ResolveCase{"missing_below_a_link", "C:\\Linked\\new\\file.txt", PathState::Unknown, "", "", false,
                    "C:\\Linked is a link; paths through links are not followed"},
        ResolveCase{"ends_at_a_link", "C:\\LINKED", PathState::Exists, "C/Linked", "", true}),
    [](const auto& row) { return row.param.label; });

// For a missing tail, hostPath is where a new file would go: existing names take their stored
// case, so program files becomes Program Files, and new names keep the case given; an unmapped
// drive gives an empty path.
TEST_F(DriveMapTest, CreatePathReusesStoredCaseOfExistingNames) {
  EXPECT_EQ(resolve("C:\\program files\\APP\\Sub\\new.dat").hostPath, root() / "C/Program Files/App/Sub/new.dat");
  EXPECT_EQ(resolve("c:\\windows").hostPath, root() / "C/Windows");
  EXPECT_EQ(resolve("E:\\new").hostPath, fs::path());
}

// existingHostPath takes raw Windows text and gives nullopt for anything missing, unmapped,
// unparsable, a link or below a link.
TEST_F(DriveMapTest, ExistingHostPathOnlyForWhatExists) {
  EXPECT_EQ(drives.existingHostPath("C:\\windows\\SYSTEM32"), root() / "C/Windows/System32");
  EXPECT_EQ(drives.existingHostPath("C:\\Windows\\nothing"), std::nullopt);
  EXPECT_EQ(drives.existingHostPath("E:\\Windows"), std::nullopt);
  EXPECT_EQ(drives.existingHostPath("no path"), std::nullopt);
  EXPECT_EQ(drives.existingHostPath("C:\\Linked"), std::nullopt) << "a link is never opened";
  EXPECT_EQ(drives.existingHostPath("C:\\Linked\\secret.txt"), std::nullopt);
}

TEST_F(DriveMapTest, HostToWindows) {
  // G is mapped to a folder inside C's root, so host paths below it fall under two drives.
  ASSERT_TRUE(drives.map('G', root() / "C/Program Files"));
  const auto windows = [&](const fs::path& host) {
    const auto win = drives.hostToWindows(host);
    return win ? win->str() : std::string("(none)");
  };
  EXPECT_EQ(windows(root() / "C/Windows/System32"), "C:\\Windows\\System32");
  EXPECT_EQ(windows(root() / "C"), "C:\\");
  // The host path is normalized first, so a .. step and a trailing separator do not change the
  // result.
  EXPECT_EQ(windows(root() / "C/Windows/../Mixed/"), "C:\\Mixed");
  EXPECT_EQ(windows(root() / "C/Program Files/App"), "G:\\App") << "the deepest root wins";
  EXPECT_EQ(windows(root() / "C/evil."), "\\\\?\\C:\\evil.");
  // A backslash is a plain character in a host name, but Windows cannot hold it in a name.
  EXPECT_EQ(windows(root() / "D/a\\b"), "(none)") << "a host name Windows cannot hold";
  EXPECT_EQ(windows(root() / "elsewhere"), "(none)");
  // Roots match by whole path components, so Cx is not under C.
  EXPECT_EQ(windows(root() / "Cx"), "(none)") << "a sibling sharing the root's first letters";
}

// A digit is not a drive letter and an empty folder is refused; after both refusals C still has no
// root.
TEST(DriveMapSetup, RejectsNonLetters) {
  DriveMap drives;
  EXPECT_FALSE(drives.map('1', "/tmp"));
  EXPECT_FALSE(drives.map('C', ""));
  EXPECT_EQ(drives.root('C'), std::nullopt);
}

TEST(DriveOption, LetterAndFolder) {
  using Parsed = std::optional<std::pair<char, fs::path>>;
  // The letter is upper-cased and the folder may be relative; a bare letter, a digit or a missing
  // colon gives nullopt.
  EXPECT_EQ(parseDriveOption("D:/mnt/data"), (Parsed{{'D', "/mnt/data"}}));
  EXPECT_EQ(parseDriveOption("e:relative/x"), (Parsed{{'E', "relative/x"}}));
  EXPECT_EQ(parseDriveOption("D:"), std::nullopt);
  EXPECT_EQ(parseDriveOption("1:/x"), std::nullopt);
  EXPECT_EQ(parseDriveOption("/mnt/data"), std::nullopt);
}

TEST(DriveMapText, RoundTripsAndSkipsMalformedLines) {
  DriveMap drives;
  drives.map('C', "/mnt/win c");
  drives.map('e', "/srv/data");
  const std::string text = driveMapText(drives);
  // One letter:folder line per mapping, letters upper-cased, folder text kept as is, spaces
  // included.
  EXPECT_EQ(text, "C:/mnt/win c\nE:/srv/data\n");
  // Lines that do not parse are skipped rather than failing the whole text, so C and E still come
  // back.
  const DriveMap parsed = parseDriveMapText(text + "garbage\n1:/x\n");
  EXPECT_EQ(parsed.root('C'), fs::path("/mnt/win c"));
  EXPECT_EQ(parsed.root('E'), fs::path("/srv/data"));
  EXPECT_EQ(parsed.root('D'), std::nullopt);
}

}  // namespace
}  // namespace kv::platform
