/*
 * Tests FileOps, which carries out Windows-path file operations through a DriveMap on a host file
 * system: attributes and times kept in Samba's extended attribute, streams kept as user extended
 * attributes, moves, copies, tree deletion, listings, reads and replacements. The FileOpsTest
 * fixture maps C: to a temporary folder beside an outside folder that no operation may change;
 * table-driven suites cover attributes, moves and delete errors. FileOpsHostile adds links out of
 * and within the target, a FIFO and a socket, and its table checks that each operation refuses
 * them with a code, the path and a reason while a tree snapshot shows no change.
 */
#include "platform/file_ops.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "platform/host_xattr.h"
#include "platform/samba_dosattrib.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr FileTime kCreated = 0x01D0'0000'0000'0000ull;     // 2014
constexpr FileTime kWritten = 0x01D5'0000'1234'5670ull;     // 2019, whole 100 ns ticks
// The attributes this file sets; masking what info reports with it ignores any other bits in the
// comparison.
constexpr std::uint32_t kSettableTested = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                          FILE_ATTRIBUTE_ARCHIVE;

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Byte vector of a string's characters, without a terminator.
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Drive C: over a temporary folder, with a folder outside it that nothing
// may touch.
class FileOpsTest : public ::testing::Test {
 protected:
  // The outside folder sits beside C, not under it, so any change there means an operation reached
  // past the mapped drive.
  void SetUp() override {
    fs::create_directories(c());
    writeText(outside() / "keep.txt", "outside");
    ASSERT_TRUE(drives.map('C', c()));
  }

  fs::path c() const { return temp.path() / "C"; }
  fs::path outside() const { return temp.path() / "outside"; }

  test::TempDir temp;
  DriveMap drives;
  // Declared after drives, so drives exists when ops is built from it.
  FileOps ops{drives};
};

// A guard: when the temporary folder's file system refuses user.* extended attributes, the
// attribute and stream tests cannot pass, and this failure says why.
TEST_F(FileOpsTest, TempFolderKeepsUserExtendedAttributes) {
  writeText(c() / "probe", "");
  const std::uint8_t value = 1;
  std::error_code ec;
  host::writeXattr(c() / "probe", "user.kv-probe", &value, 1, ec);
  ASSERT_FALSE(ec) << "attributes and streams need user.* xattrs on " << temp.path() << ": " << ec.message();
}

struct AttributeCase {
  const char* label;
  bool folder;
  std::uint32_t set;
  std::uint32_t read;
};

// Test names show the row's label, not its bytes.
void PrintTo(const AttributeCase& row, std::ostream* out) { *out << row.label; }

class FileOpsAttributes : public FileOpsTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(FileOpsAttributes, RoundTripKeepsCreationTime) {
  const AttributeCase& c = GetParam();
  if (c.folder)
    fs::create_directories(this->c() / "Item");
  else
    writeText(this->c() / "Item", "data");
  // Times are set before attributes, so the test shows that setAttributes keeps the creation time
  // already stored.
  ASSERT_TRUE(ops.setTimes("C:\\item", FileTimes{kCreated, kWritten, std::nullopt}));

  // The path's case differs between calls, item and ITEM, and each call must reach the same stored
  // Item.
  const FileStatus set = ops.setAttributes("C:\\ITEM", c.set);
  ASSERT_TRUE(set) << set.error().message();
  const auto info = ops.info("C:\\item");
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info.value().attributes, c.read);
  EXPECT_EQ(info.value().creationTime, kCreated);
  EXPECT_EQ(info.value().lastWriteTime, kWritten);
  // A folder reports size 0; the file holds the four bytes of data.
  EXPECT_EQ(info.value().size, c.folder ? 0u : 4u);

  // Samba reads back what was stored.
  std::error_code ec;
  const auto blob = host::readXattr(this->c() / "Item", kSambaDosAttribXattr, ec);
  ASSERT_TRUE(blob);
  // The stored blob must decode on its own and carry the same creation time that info reported.
  const auto dos = decodeDosAttrib(blob->data(), blob->size());
  ASSERT_TRUE(dos);
  EXPECT_EQ(dos->creationTime, kCreated);
}

// Rows show that no attribute reads back as NORMAL, that NORMAL is dropped beside another bit,
// that DIRECTORY and ENCRYPTED cannot be set and are ignored, and that a folder reports DIRECTORY
// besides what was set.
INSTANTIATE_TEST_SUITE_P(
    Table, FileOpsAttributes,
    ::testing::Values(
        AttributeCase{"hidden_system", false, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        AttributeCase{"readonly", false, FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
        AttributeCase{"none_is_normal", false, 0, FILE_ATTRIBUTE_NORMAL},
        AttributeCase{"normal_dropped_beside_others", false, FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_ARCHIVE,
                      FILE_ATTRIBUTE_ARCHIVE},
        AttributeCase{"not_settable_ignored", false, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ENCRYPTED,
                      FILE_ATTRIBUTE_NORMAL},
        AttributeCase{"folder_hidden", true, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
        AttributeCase{"folder_plain", true, 0, FILE_ATTRIBUTE_DIRECTORY}),
    [](const auto& row) { return row.param.label; });

TEST_F(FileOpsTest, CreationTimeSurvivesAttributeChangesAndBack) {
  writeText(c() / "f.txt", "x");
  ASSERT_TRUE(ops.setAttributes("C:\\f.txt", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(ops.setTimes("C:\\f.txt", FileTimes{kCreated, std::nullopt, std::nullopt}));
  // changeAttributes adds ARCHIVE and removes HIDDEN in one call, and the creation time set
  // between the two attribute calls survives.
  ASSERT_TRUE(ops.changeAttributes("C:\\f.txt", FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_HIDDEN));
  const auto info = ops.info("C:\\f.txt");
  ASSERT_TRUE(info);
  EXPECT_EQ(info.value().attributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(info.value().creationTime, kCreated);
}

TEST_F(FileOpsTest, OldHexAttributeTextIsRead) {
  writeText(c() / "old.txt", "x");
  const std::string hex = "0x22";
  std::error_code ec;
  // An older form of the Samba attribute is hex text written with its NUL; 0x22 must read back as
  // HIDDEN | ARCHIVE.
  host::writeXattr(c() / "old.txt", kSambaDosAttribXattr, reinterpret_cast<const std::uint8_t*>(hex.c_str()),
                   hex.size() + 1, ec);
  ASSERT_FALSE(ec);
  const auto info = ops.info("C:\\OLD.TXT");
  ASSERT_TRUE(info);
  EXPECT_EQ(info.value().attributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(FileOpsTest, ReadOnlyFromHostPermissionUntilCleared) {
  writeText(c() / "locked.txt", "keep");
  // Owner write permission is removed on the host with no attribute stored, and info derives
  // READONLY from that.
  fs::permissions(c() / "locked.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto info = ops.info("C:\\locked.txt");
  ASSERT_TRUE(info);
  EXPECT_EQ(info.value().attributes & kSettableTested, FILE_ATTRIBUTE_READONLY);

  // Clearing READONLY gives the owner write permission back on the host, as the permission check
  // below shows.
  ASSERT_TRUE(ops.changeAttributes("C:\\locked.txt", 0, FILE_ATTRIBUTE_READONLY));
  info = ops.info("C:\\locked.txt");
  ASSERT_TRUE(info);
  EXPECT_EQ(info.value().attributes & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_NE(fs::status(c() / "locked.txt").permissions() & fs::perms::owner_write, fs::perms::none);

  ASSERT_TRUE(ops.setAttributes("C:\\locked.txt", FILE_ATTRIBUTE_READONLY));
  // Deletion goes through with READONLY set.
  const FileStatus deleted = ops.deleteFile("C:\\locked.txt");
  EXPECT_TRUE(deleted) << "a read-only file is deleted all the same";
  EXPECT_FALSE(fs::exists(c() / "locked.txt"));
}

TEST_F(FileOpsTest, StreamsRoundTripWithoutRegardToCase) {
  writeText(c() / "dl.exe", "MZ");
  ASSERT_TRUE(ops.setAttributes("C:\\dl.exe", FILE_ATTRIBUTE_ARCHIVE));
  std::error_code ec;
  const std::uint8_t origin = 'u';
  // A desktop metadata attribute in the user namespace; listStreams must not report it as a
  // stream.
  host::writeXattr(c() / "dl.exe", "user.xdg.origin.url", &origin, 1, ec);
  ASSERT_FALSE(ec);

  // The :$DATA suffix is accepted and names the same stream.
  const FileStatus written = ops.writeStream("C:\\dl.exe:Zone.Identifier:$DATA", bytes("[ZoneTransfer]\r\nZoneId=3"));
  ASSERT_TRUE(written) << written.error().message();
  // Rewriting under an all-caps name replaces the same stream; the listing keeps the first
  // spelling and the new size, 8 bytes.
  ASSERT_TRUE(ops.writeStream("C:\\DL.EXE:ZONE.IDENTIFIER", bytes("ZoneId=4")));

  const auto streams = ops.listStreams("C:\\dl.exe");
  ASSERT_TRUE(streams);
  ASSERT_EQ(streams.value().size(), 1u) << "Samba's and desktop attributes are no streams";
  EXPECT_EQ(streams.value()[0].name, "Zone.Identifier") << "the stored name is kept on rewrite";
  EXPECT_EQ(streams.value()[0].size, 8u);

  const auto data = ops.readStream("c:\\dl.exe:zone.identifier");
  ASSERT_TRUE(data);
  EXPECT_EQ(data.value(), bytes("ZoneId=4"));
  // Stream data lives apart from the file body, which still reads MZ.
  EXPECT_EQ(readText(c() / "dl.exe"), "MZ");
  EXPECT_EQ(ops.state("C:\\dl.exe:Zone.Identifier"), PathState::Exists);

  // Deleting file:stream removes the stream only; the file itself still exists and reading the
  // stream then fails with no_such_file_or_directory.
  ASSERT_TRUE(ops.deleteFile("C:\\dl.exe:zone.identifier"));
  EXPECT_EQ(ops.state("C:\\dl.exe:Zone.Identifier"), PathState::Missing);
  EXPECT_EQ(ops.state("C:\\dl.exe"), PathState::Exists);
  const auto gone = ops.readStream("C:\\dl.exe:Zone.Identifier");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, std::errc::no_such_file_or_directory);
}

TEST_F(FileOpsTest, StreamErrors) {
  writeText(c() / "f.txt", "x");
  // A stream on a missing file fails with no_such_file_or_directory, and a path without a stream
  // part with invalid_argument.
  const auto missingFile = ops.writeStream("C:\\nothing.txt:s", bytes("x"));
  ASSERT_FALSE(missingFile);
  EXPECT_EQ(missingFile.error().code, std::errc::no_such_file_or_directory);
  const auto noStream = ops.writeStream("C:\\f.txt", bytes("x"));
  ASSERT_FALSE(noStream);
  EXPECT_EQ(noStream.error().code, std::errc::invalid_argument);
  // One byte over host::kMaxXattrValueBytes fails, with a message naming the Windows path rather
  // than the host one.
  const auto tooLarge = ops.writeStream("C:\\f.txt:big", Bytes(host::kMaxXattrValueBytes + 1, 'x'));
  ASSERT_FALSE(tooLarge);
  EXPECT_NE(tooLarge.error().message().find("C:\\f.txt:big"), std::string::npos) << tooLarge.error().message();
}

struct MoveCase {
  const char* label;
  const char* from;
  const char* to;
  const char* hostAfter;  // where the moved file is then; "" when refused
};

void PrintTo(const MoveCase& row, std::ostream* out) { *out << row.label; }

class FileOpsMove : public FileOpsTest, public ::testing::WithParamInterface<MoveCase> {};

// Each row checks that b.txt still holds B; for a move that succeeds, A is found at hostAfter.
TEST_P(FileOpsMove, MovesOrRefusesLeavingBothAlone) {
  writeText(c() / "Docs/a.txt", "A");
  writeText(c() / "Docs/b.txt", "B");
  const MoveCase& m = GetParam();
  const FileStatus moved = ops.move(m.from, m.to);
  if (*m.hostAfter) {
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_EQ(readText(c() / m.hostAfter), "A");
    // The old name still resolves only after the case-only rename, since that one points at the
    // same file.
    EXPECT_EQ(ops.state("C:\\Docs\\a.txt"), m.hostAfter == std::string("Docs/A.TXT") ? PathState::Exists
                                                                                      : PathState::Missing);
  } else {
    ASSERT_FALSE(moved);
    EXPECT_EQ(readText(c() / "Docs/a.txt"), "A");
    EXPECT_EQ(readText(c() / "Docs/b.txt"), "B");
  }
  EXPECT_EQ(readText(c() / "Docs/b.txt"), "B");
}

// A move onto an existing name fails even when the names differ only in case, a case-only rename
// of the same file succeeds, and a destination folder keeps its stored case, so docs becomes Docs.
INSTANTIATE_TEST_SUITE_P(
    Table, FileOpsMove,
    ::testing::Values(MoveCase{"rename", "C:\\docs\\A.txt", "C:\\DOCS\\c.txt", "Docs/c.txt"},
                      MoveCase{"into_new_place_keeps_folder_case", "C:\\Docs\\a.txt", "C:\\docs\\c", "Docs/c"},
                      MoveCase{"case_only", "C:\\Docs\\a.txt", "C:\\Docs\\A.TXT", "Docs/A.TXT"},
                      MoveCase{"onto_existing", "C:\\Docs\\a.txt", "C:\\Docs\\b.txt", ""},
                      MoveCase{"onto_existing_other_case", "C:\\Docs\\a.txt", "C:\\docs\\B.TXT", ""},
                      MoveCase{"into_missing_folder", "C:\\Docs\\a.txt", "C:\\Nowhere\\a.txt", ""},
                      MoveCase{"to_unmapped_drive", "C:\\Docs\\a.txt", "E:\\a.txt", ""},
                      MoveCase{"missing_source", "C:\\Docs\\none.txt", "C:\\Docs\\c.txt", ""}),
    [](const auto& row) { return row.param.label; });

TEST_F(FileOpsTest, RefusedMoveSaysWhatAndWhere) {
  writeText(c() / "a.txt", "A");
  writeText(c() / "b.txt", "B");
  const FileStatus moved = ops.move("C:\\a.txt", "C:\\b.txt");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().code, std::errc::file_exists);
  // The message names the source first and then the reason with the destination path.
  EXPECT_EQ(moved.error().message(), "Cannot move C:\\a.txt: C:\\b.txt already exists");

  const FileStatus unmapped = ops.move("C:\\a.txt", "E:\\b.txt");
  ASSERT_FALSE(unmapped);
  // An unmapped destination drive is named in the message.
  EXPECT_EQ(unmapped.error().message(), "Cannot move C:\\a.txt: E:\\b.txt: drive E: is not mapped to a host folder");
}

// copyFile carries streams, write time and attributes to the copy, and fails with file_exists
// rather than overwrite another name, even one given in other case.
TEST_F(FileOpsTest, CopyCarriesStreamsAndAttributesNeverReplaces) {
  writeText(c() / "src.dll", "code");
  ASSERT_TRUE(ops.writeStream("C:\\src.dll:meta", bytes("m")));
  ASSERT_TRUE(ops.setTimes("C:\\src.dll", FileTimes{std::nullopt, kWritten, std::nullopt}));
  ASSERT_TRUE(ops.setAttributes("C:\\src.dll", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));

  const FileStatus copied = ops.copyFile("C:\\SRC.DLL", "C:\\copy.dll");
  ASSERT_TRUE(copied) << copied.error().message();
  EXPECT_EQ(readText(c() / "copy.dll"), "code");
  const auto meta = ops.readStream("C:\\copy.dll:meta");
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta.value(), bytes("m"));
  const auto info = ops.info("C:\\copy.dll");
  ASSERT_TRUE(info);
  EXPECT_EQ(info.value().attributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(info.value().lastWriteTime, kWritten);

  writeText(c() / "other.dll", "other");
  const FileStatus again = ops.copyFile("C:\\src.dll", "C:\\OTHER.dll");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, std::errc::file_exists);
  EXPECT_EQ(readText(c() / "other.dll"), "other");
}

// The tree holds a folder link pointing outside, a file link, a dangling link and a file without
// owner write; deleteTree must remove each of them as entries, leaving their targets alone.
TEST_F(FileOpsTest, DeleteTreeRemovesSymlinksNotTheirTargets) {
  writeText(c() / "Victim/sub/deep/file.bin", "x");
  writeText(c() / "Victim/top.txt", "y");
  fs::create_directory_symlink(outside(), c() / "Victim/sub/to-outside");
  fs::create_symlink(outside() / "keep.txt", c() / "Victim/file-link");
  fs::create_symlink(temp.path() / "nowhere", c() / "Victim/dangling");
  fs::permissions(c() / "Victim/top.txt", fs::perms::owner_read);

  const TreeDeletion result = ops.deleteTree("C:\\victim");
  for (const FileError& failure : result.failures)
    ADD_FAILURE() << failure.message();
  EXPECT_TRUE(result.complete());
  EXPECT_FALSE(fs::exists(fs::symlink_status(c() / "Victim")));
  EXPECT_EQ(readText(outside() / "keep.txt"), "outside");
  // Outside still holds exactly one entry, so nothing was added or removed there.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside()), fs::directory_iterator()), 1);

  auto& removed = result.removed;
  // Position of a name in removed, which lists deletions in the order they happened; a name not
  // there gives removed.size().
  const auto at = [&](const char* name) { return std::find(removed.begin(), removed.end(), name) - removed.begin(); };
  // Eight entries: Victim, sub, deep, file.bin, to-outside, top.txt, file-link and dangling.
  ASSERT_EQ(removed.size(), 8u);
  // A child is removed before its folder and the root comes last; removed names use the stored
  // case, Victim, not the victim given.
  EXPECT_LT(at("C:\\Victim\\sub\\to-outside"), at("C:\\Victim\\sub"));
  EXPECT_LT(at("C:\\Victim\\sub\\deep\\file.bin"), at("C:\\Victim\\sub\\deep"));
  EXPECT_EQ(removed.back(), "C:\\Victim");
}

TEST_F(FileOpsTest, DeleteTreeGivenASymlinkRemovesOnlyTheLink) {
  fs::create_directory_symlink(outside(), c() / "Junction");
  const auto info = ops.info("C:\\junction");
  ASSERT_TRUE(info) << info.error().message();
  // A folder link is reported as a folder with a reparse point.
  EXPECT_EQ(info.value().attributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);

  const TreeDeletion result = ops.deleteTree("C:\\junction");
  EXPECT_TRUE(result.complete());
  // Given a link as its root, deleteTree removes only the link and reports it in its stored case.
  EXPECT_EQ(result.removed, std::vector<std::string>{"C:\\Junction"});
  EXPECT_TRUE(fs::exists(outside() / "keep.txt"));
}

TEST_F(FileOpsTest, DeleteTreeRefusesRootsAndReportsMissing) {
  writeText(c() / "x.txt", "x");
  // Deleting a drive root is refused and its content stays.
  const TreeDeletion root = ops.deleteTree("C:\\");
  EXPECT_FALSE(root.complete());
  EXPECT_TRUE(fs::exists(c() / "x.txt"));
  const TreeDeletion missing = ops.deleteTree("C:\\none");
  // A missing path gives exactly one failure, no_such_file_or_directory.
  ASSERT_EQ(missing.failures.size(), 1u);
  EXPECT_EQ(missing.failures[0].code, std::errc::no_such_file_or_directory);
}

TEST_F(FileOpsTest, CreateFoldersReusesExistingCase) {
  fs::create_directories(c() / "Windows");
  // createFolders reuses Windows for WINDOWS, so no second folder differing only in case is made.
  const FileStatus created = ops.createFolders("C:\\WINDOWS\\New\\Deeper");
  ASSERT_TRUE(created) << created.error().message();
  EXPECT_TRUE(fs::is_directory(c() / "Windows/New/Deeper"));
  EXPECT_FALSE(fs::exists(c() / "WINDOWS"));
  EXPECT_TRUE(ops.createFolders("C:\\windows\\new")) << "an existing folder is fine";

  writeText(c() / "file", "x");
  // A file in the way of a folder gives file_exists.
  const FileStatus onFile = ops.createFolders("C:\\FILE");
  ASSERT_FALSE(onFile);
  EXPECT_EQ(onFile.error().code, std::errc::file_exists);
}

struct DeleteErrorCase {
  const char* label;
  const char* path;
  std::errc code;
};

void PrintTo(const DeleteErrorCase& row, std::ostream* out) { *out << row.label; }

class FileOpsDeleteErrors : public FileOpsTest, public ::testing::WithParamInterface<DeleteErrorCase> {};

TEST_P(FileOpsDeleteErrors, SaysWhyWithThePath) {
  fs::create_directories(c() / "Folder");
  // Each row leaves Folder in place and the error carries the code and the path exactly as given.
  const FileStatus deleted = ops.deleteFile(GetParam().path);
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().code, GetParam().code);
  EXPECT_EQ(deleted.error().path, GetParam().path);
  EXPECT_TRUE(fs::is_directory(c() / "Folder"));
}

// Folders give is_a_directory, missing files no_such_file_or_directory, unmapped drives and UNC
// paths no_such_device, and a path with no drive invalid_argument.
INSTANTIATE_TEST_SUITE_P(
    Table, FileOpsDeleteErrors,
    ::testing::Values(DeleteErrorCase{"folder", "C:\\folder", std::errc::is_a_directory},
                      DeleteErrorCase{"missing", "C:\\none.txt", std::errc::no_such_file_or_directory},
                      DeleteErrorCase{"unmapped", "E:\\x.txt", std::errc::no_such_device},
                      DeleteErrorCase{"unc", "\\\\srv\\share\\x.txt", std::errc::no_such_device},
                      DeleteErrorCase{"malformed", "x.txt", std::errc::invalid_argument}),
    [](const auto& row) { return row.param.label; });

TEST_F(FileOpsTest, ListingReportsSymlinksWithoutFollowingThemAndRecordedAttributes) {
  writeText(c() / "Dir" / "a.txt", "12345");
  fs::create_directories(c() / "Dir" / "Sub");
  fs::create_directory_symlink(outside(), c() / "Dir" / "Link");
  ASSERT_TRUE(ops.setAttributes("C:\\Dir\\a.txt", FILE_ATTRIBUTE_HIDDEN));
  // list reports entries with their recorded attributes; Link carries the REPARSE_POINT bit and is
  // not entered.
  auto listed = ops.list("c:\\dir");
  ASSERT_TRUE(listed) << listed.error().message();
  std::vector<std::string> names;
  for (const FolderEntry& entry : listed.value()) {
    names.push_back(entry.name);
    if (entry.name == "a.txt") {
      EXPECT_EQ(entry.info.size, 5u);
      EXPECT_EQ(entry.info.attributes, FILE_ATTRIBUTE_HIDDEN);
    } else if (entry.name == "Sub") {
      EXPECT_TRUE(entry.info.isDirectory());
    } else if (entry.name == "Link") {
      EXPECT_TRUE(entry.info.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }
  }
  // Sorted because the listing order is not fixed; byte order puts upper-case names before a.txt.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Link", "Sub", "a.txt"}));
  EXPECT_FALSE(ops.list("C:\\Missing"));
}

TEST_F(FileOpsTest, KindsListingGivesSizesLaterAndNeverThroughALink) {
  writeText(c() / "Dir" / "a.txt", "12345");
  writeText(c() / "Dir" / "gone.txt", "x");
  fs::create_directories(c() / "Dir" / "Sub");
  fs::create_directory_symlink(outside(), c() / "Dir" / "Link");
  fs::create_symlink(outside() / "keep.txt", c() / "Dir" / "FileLink");
  ASSERT_EQ(::mkfifo((c() / "Dir" / "pipe").c_str(), 0600), 0);
  // listKinds gives names with folder and link flags only; sizes are read later through fileSizes
  // against the folder value returned with the listing.
  auto listed = ops.listKinds("c:\\dir");
  ASSERT_TRUE(listed) << listed.error().message();
  struct Kind {
    bool folder;
    bool link;
    bool operator==(const Kind&) const = default;
  };
  std::map<std::string, Kind> kinds;
  std::vector<std::string> names;
  for (const ListedEntry& entry : listed.value().entries) {
    kinds[entry.name] = {entry.folder, entry.link};
    names.push_back(entry.name);
  }
  // The FIFO lists as neither folder nor link, and FileLink as a link but not a folder.
  EXPECT_EQ(kinds, (std::map<std::string, Kind>{{"FileLink", {false, true}},
                                                {"Link", {true, true}},
                                                {"Sub", {true, false}},
                                                {"a.txt", {false, false}},
                                                {"gone.txt", {false, false}},
                                                {"pipe", {false, false}}}));

  fs::remove(c() / "Dir" / "gone.txt");
  // gone.txt is removed after the listing, and names that are no plain entries are added: .., a
  // path with separators, and an empty name.
  names.insert(names.end(), {"..", "Sub/../a.txt", ""});
  const auto sizes = ops.fileSizes(listed.value().folder, names);
  ASSERT_TRUE(sizes) << sizes.error().message();
  std::map<std::string, std::optional<std::uint64_t>> byName;
  for (std::size_t i = 0; i < names.size(); ++i) byName[names[i]] = sizes.value()[i];
  // Only the regular file gives its real size; folders, links and the FIFO give 0, while the
  // removed file and the empty, .. and path-like names give nullopt.
  EXPECT_EQ(byName, (std::map<std::string, std::optional<std::uint64_t>>{{"", std::nullopt},
                                                                          {"..", std::nullopt},
                                                                          {"FileLink", 0},
                                                                          {"Link", 0},
                                                                          {"Sub", 0},
                                                                          {"Sub/../a.txt", std::nullopt},
                                                                          {"a.txt", 5},
                                                                          {"gone.txt", std::nullopt},
                                                                          {"pipe", 0}}));

  // The listed folder swapped for a link since: its sizes are not read
  // through the link.
  fs::rename(c() / "Dir", c() / "Moved");
  fs::create_directory_symlink(c() / "Moved", c() / "Dir");
  const auto swapped = ops.fileSizes(listed.value().folder, {"a.txt"});
  ASSERT_FALSE(swapped);
  // The message names the folder in the spelling the listing was given.
  EXPECT_EQ(swapped.error().message(), "Cannot read the sizes of the files of c:\\dir: a link, which is never followed");
}

TEST(FileOpsHostRoot, SizesOfAFolderBelowALinkedDriveRoot) {
  test::TempDir temp;
  writeText(temp.path() / "real" / "Dir" / "a.txt", "123");
  fs::create_directory_symlink(temp.path() / "real", temp.path() / "mounted");
  DriveMap drives;
  // The drive root is itself a link on the host, and the listing and sizes below it still work:
  // only links below a root are refused.
  ASSERT_TRUE(drives.map('C', temp.path() / "mounted"));
  const FileOps ops(drives);
  auto listed = ops.listKinds("C:\\Dir");
  ASSERT_TRUE(listed) << listed.error().message();
  const auto sizes = ops.fileSizes(listed.value().folder, {"a.txt"});
  ASSERT_TRUE(sizes) << sizes.error().message();
  EXPECT_EQ(sizes.value(), (std::vector<std::optional<std::uint64_t>>{3}));
}

TEST_F(FileOpsTest, ReadsFilesStreamsAndChunksButNotThroughLinks) {
  writeText(c() / "data.bin", "content");
  ASSERT_TRUE(ops.writeStream("C:\\data.bin:extra", bytes("hidden")));
  fs::create_symlink(outside() / "keep.txt", c() / "link.txt");

  const auto whole = ops.readFile("C:\\DATA.BIN");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole.value(), bytes("content"));
  // readFile resolves case and stream names alike.
  EXPECT_EQ(ops.readFile("C:\\data.bin:EXTRA").value(), bytes("hidden"));
  // The second argument is a size limit: the seven-byte file exceeds 3 and fails with
  // file_too_large.
  EXPECT_EQ(ops.readFile("C:\\data.bin", 3).error().code, std::errc::file_too_large);
  // A file link is refused.
  EXPECT_FALSE(ops.readFile("C:\\link.txt"));

  std::string chunks;
  // readChunks hands the content in parts that concatenate to the whole file.
  ASSERT_TRUE(ops.readChunks("C:\\data.bin", [&](std::span<const std::uint8_t> part) { chunks.append(part.begin(), part.end()); }));
  EXPECT_EQ(chunks, "content");
}

TEST_F(FileOpsTest, ReplaceKeepsStreamsAndAttributesAndCreatesMissingFiles) {
  writeText(c() / "hosts", "old");
  ASSERT_TRUE(ops.writeStream("C:\\hosts:tag", bytes("t")));
  ASSERT_TRUE(ops.setAttributes("C:\\hosts", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // replaceFile keeps the stream and the HIDDEN and ARCHIVE attributes of the file it replaces.
  ASSERT_TRUE(ops.replaceFile("C:\\HOSTS", "new content"));
  EXPECT_EQ(readText(c() / "hosts"), "new content");
  EXPECT_EQ(ops.readFile("C:\\hosts:tag").value(), bytes("t"));
  EXPECT_EQ(ops.info("C:\\hosts").value().attributes & kSettableTested, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  // A file that does not exist yet is created.
  ASSERT_TRUE(ops.replaceFile("C:\\fresh.txt", "x"));
  EXPECT_EQ(readText(c() / "fresh.txt"), "x");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(c())) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  // Only the two files remain in C, so no temporary file is left; an unmapped drive fails.
  EXPECT_EQ(left, (std::vector<std::string>{"fresh.txt", "hosts"}));
  EXPECT_FALSE(ops.replaceFile("Q:\\hosts", "x"));
}


// Hostile entries of a target: links out of it and within it, a FIFO, a
// socket. Every operation on them fails with the reason and the path, opens
// nothing that would block, and changes nothing anywhere.
class FileOpsHostile : public FileOpsTest {
 protected:
  void SetUp() override {
    FileOpsTest::SetUp();
    // Linked points outside, Inner points back into C and file-link is a link to a file; the FIFO
    // and the socket are special files.
    writeText(c() / "Real/data.txt", "data");
    fs::create_directory_symlink(outside(), c() / "Linked");
    fs::create_directory_symlink(c() / "Real", c() / "Inner");
    fs::create_symlink(outside() / "keep.txt", c() / "file-link");
    ASSERT_EQ(::mkfifo((c() / "pipe").c_str(), 0644), 0);
    bindSocket(c() / "socket");
  }

  // Binding creates the socket file at path; closing the descriptor leaves that file in place.
  static void bindSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path has a fixed size, so the path must fit with room for a terminator; copy stops one
    // short, leaving the zeroed last byte as terminator.
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
};

using Failure = std::optional<FileError>;

template <typename Result>
Failure failureOf(const Result& result) {
  // Turns a result into the FileError it carries, or an empty optional on success, so rows with
  // different result types fit one table.
  return result ? Failure() : result.error();
}

struct HostileCase {
  const char* label;
  Failure (*act)(const FileOps&);
  const char* path;  // the path the error names
  std::error_code code;
  const char* reason;
};

void PrintTo(const HostileCase& row, std::ostream* out) { *out << row.label; }

class FileOpsHostileTable : public FileOpsHostile, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(FileOpsHostileTable, RefusedWithReasonAndNothingChanged) {
  const HostileCase& c = GetParam();
  // The whole temporary folder is snapshotted before and after, so any file created, changed or
  // removed inside C or outside shows as a tree change.
  const test::TreeSnapshot before = test::snapshotTree(temp.path());
  const Failure failure = c.act(ops);
  ASSERT_TRUE(failure) << "done";
  EXPECT_EQ(failure->code, c.code) << failure->message();
  EXPECT_EQ(failure->path, c.path);
  EXPECT_NE(failure->message().find(c.reason), std::string::npos) << failure->message();
  EXPECT_EQ(test::treeChanges(before, test::snapshotTree(temp.path())), std::vector<std::string>{});
}

// kLink is for paths at or through a link and kSpecial for FIFOs and sockets; the reason texts are
// matched as substrings of the message.
const std::error_code kLink = FileTypeError::link;
const std::error_code kSpecial = FileTypeError::notRegularFile;
constexpr const char* kThroughLinked = "C:\\Linked is a link; paths through links are not followed";
constexpr const char* kAtLink = "a link, which is never followed";
constexpr const char* kSpecialReason = "not a regular file";

// For copies and moves the error names the source path even when only the destination crosses the
// link.
INSTANTIATE_TEST_SUITE_P(
    Table, FileOpsHostileTable,
    ::testing::Values(
        HostileCase{"read_through_link", [](const FileOps& f) { return failureOf(f.readFile("C:\\Linked\\keep.txt")); },
                    "C:\\Linked\\keep.txt", kLink, kThroughLinked},
        // A link that points inside the target is refused the same way.
        HostileCase{"read_through_inner_link", [](const FileOps& f) { return failureOf(f.readFile("C:\\inner\\data.txt")); },
                    "C:\\inner\\data.txt", kLink, "C:\\inner is a link"},
        HostileCase{"read_a_file_link", [](const FileOps& f) { return failureOf(f.readFile("C:\\file-link")); },
                    "C:\\file-link", kLink, kAtLink},
        HostileCase{"read_a_fifo", [](const FileOps& f) { return failureOf(f.readFile("C:\\pipe")); }, "C:\\pipe",
                    kSpecial, kSpecialReason},
        HostileCase{"read_a_socket", [](const FileOps& f) { return failureOf(f.readFile("C:\\socket")); },
                    "C:\\socket", kSpecial, kSpecialReason},
        HostileCase{"chunks_of_a_fifo",
                    [](const FileOps& f) { return failureOf(f.readChunks("C:\\pipe", [](std::span<const std::uint8_t>) {})); },
                    "C:\\pipe", kSpecial, kSpecialReason},
        HostileCase{"copy_a_fifo", [](const FileOps& f) { return failureOf(f.copyFile("C:\\pipe", "C:\\copy")); },
                    "C:\\pipe", kSpecial, kSpecialReason},
        HostileCase{"copy_a_file_link", [](const FileOps& f) { return failureOf(f.copyFile("C:\\file-link", "C:\\copy")); },
                    "C:\\file-link", kLink, kAtLink},
        HostileCase{"copy_into_a_link",
                    [](const FileOps& f) { return failureOf(f.copyFile("C:\\Real\\data.txt", "C:\\Linked\\copy.txt")); },
                    "C:\\Real\\data.txt", kLink, kThroughLinked},
        HostileCase{"replace_through_link",
                    [](const FileOps& f) { return failureOf(f.replaceFile("C:\\Linked\\keep.txt", "x")); },
                    "C:\\Linked\\keep.txt", kLink, kThroughLinked},
        HostileCase{"replace_a_file_link", [](const FileOps& f) { return failureOf(f.replaceFile("C:\\file-link", "x")); },
                    "C:\\file-link", kLink, kAtLink},
        HostileCase{"replace_a_fifo", [](const FileOps& f) { return failureOf(f.replaceFile("C:\\pipe", "x")); },
                    "C:\\pipe", kSpecial, kSpecialReason},
        HostileCase{"create_folders_through_link",
                    [](const FileOps& f) { return failureOf(f.createFolders("C:\\Linked\\New")); },
                    "C:\\Linked\\New", kLink, kThroughLinked},
        HostileCase{"create_folders_at_a_link", [](const FileOps& f) { return failureOf(f.createFolders("C:\\Linked")); },
                    "C:\\Linked", kLink, kAtLink},
        HostileCase{"list_a_link", [](const FileOps& f) { return failureOf(f.list("C:\\Linked")); }, "C:\\Linked",
                    kLink, kAtLink},
        HostileCase{"delete_through_link",
                    [](const FileOps& f) { return failureOf(f.deleteFile("C:\\Linked\\keep.txt")); },
                    "C:\\Linked\\keep.txt", kLink, kThroughLinked},
        HostileCase{"move_into_a_link",
                    [](const FileOps& f) { return failureOf(f.move("C:\\Real\\data.txt", "C:\\Linked\\moved.txt")); },
                    "C:\\Real\\data.txt", kLink, kThroughLinked},
        HostileCase{"move_out_of_a_link",
                    [](const FileOps& f) { return failureOf(f.move("C:\\Linked\\keep.txt", "C:\\taken.txt")); },
                    "C:\\Linked\\keep.txt", kLink, kThroughLinked},
        HostileCase{"attributes_through_link",
                    [](const FileOps& f) {
                      return failureOf(f.setAttributes("C:\\Linked\\keep.txt", FILE_ATTRIBUTE_HIDDEN));
                    },
                    "C:\\Linked\\keep.txt", kLink, kThroughLinked},
        HostileCase{"stream_through_link",
                    [](const FileOps& f) { return failureOf(f.writeStream("C:\\Linked\\keep.txt:s", bytes("x"))); },
                    "C:\\Linked\\keep.txt:s", kLink, kThroughLinked}),
    [](const auto& row) { return std::string(row.param.label); });

TEST_F(FileOpsHostile, TreeDeletionThroughALinkIsRefusedAndALinkGoesAlone) {
  const test::TreeSnapshot outsideBefore = test::snapshotTree(outside());
  // A tree path below Linked fails once with kLink and removes nothing.
  const TreeDeletion through = ops.deleteTree("C:\\Linked\\sub");
  ASSERT_EQ(through.failures.size(), 1u);
  EXPECT_EQ(through.failures[0].code, kLink);
  EXPECT_TRUE(through.removed.empty());

  // The link and the FIFO themselves are entries of the target like any other.
  EXPECT_TRUE(ops.deleteFile("C:\\pipe"));
  // The FIFO and the link itself are deleted like any entry, and the snapshot of outside stays the
  // same.
  EXPECT_EQ(ops.deleteTree("C:\\Linked").removed, std::vector<std::string>{"C:\\Linked"});
  EXPECT_FALSE(fs::exists(fs::symlink_status(c() / "Linked")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(c() / "pipe")));
  EXPECT_EQ(test::treeChanges(outsideBefore, test::snapshotTree(outside())), std::vector<std::string>{});
}

}  // namespace
}  // namespace kv::platform
