/*
 * Checks the ZIP writer and reader against each other and against the system zip and unzip tools.
 * The writer gathers entries by name, content, time and DOS attributes, then writes a
 * password-encrypted archive at close, keeping entries of an archive already at the path. The
 * reader lists entries up front and decrypts and checks each one when it is read. The tests also
 * cover which entry names are accepted, and show that a failed close leaves the folder as it was.
 * They also check that damaged, foreign or oversized entries are refused with ZipError.
 */
#include "fix/zip_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "fix/unzip_tool.h"
#include "support/temp_dir.h"

namespace kv::fix {
namespace {

using test::quoted;
using test::unzipList;
using test::unzipTest;

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const std::filesystem::path& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Exact, case-sensitive match on the stored name. The pointer points into the reader's entry list
// and is valid while the reader lives; it is nullptr when nothing matches.
const ZipEntryInfo* findEntry(const ZipArchiveReader& reader, std::string_view name) {
  for (const auto& e : reader.entries()) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// Accepted names are relative paths of non-empty components joined by single forward slashes, with
// a trailing slash allowed. Refused are empty names, . or .. components, a leading slash, a drive
// prefix such as C: or c:, backslashes and an embedded NUL. A colon elsewhere, as in a stream
// name, passes.
TEST(ZipEntryName, SafeAndUnsafeNames) {
  const struct {
    std::string_view name;
    bool safe;
  } cases[] = {
      {"bar.dll", true},
      {"Users/Jane/AppData/bar.dll", true},
      {"Users/Jane/", true},
      {"bar.dll:Zone.Identifier", true},
      {"Prüfung/naïve.txt", true},
      {"", false},
      {"..", false},
      {"../bar.dll", false},
      {"Users/../../etc/passwd", false},
      {"Users/..", false},
      {"./bar.dll", false},
      {"/etc/passwd", false},
      {"C:/Windows/bar.dll", false},
      {"c:bar.dll", false},
      {"Users\\Jane\\bar.dll", false},
      {"..\\bar.dll", false},
      {"Users//bar.dll", false},
      {"/", false},
      {std::string_view("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isSafeEntryName(c.name), c.safe) << c.name;
}

class ZipArchiveTest : public ::testing::Test {
 protected:
  kv::test::TempDir dir_;
  std::filesystem::path archive() const { return dir_.path() / "FooBar.zip"; }
};

TEST_F(ZipArchiveTest, WrittenEntriesComeBackAndUnzipAcceptsThem) {
  const std::int64_t when = 1600000000;  // even: DOS times count in two seconds
  {
    ZipArchiveWriter writer(archive(), "plumtide");
    writer.add("Users/Jöhn/bar.dll", bytes("MZ program bytes"), when, 0x27);
    writer.add("Users/Jöhn/bar.dll:Zone.Identifier", bytes("[ZoneTransfer]\r\nZoneId=3\r\n"), when, 0x27);
    writer.add("empty.txt", {}, when);
    writer.addFolder("Users/Jöhn/Empty", when, 0x02);
    writer.add("tvRecovery.ini", bytes("[Main1]\r\n"), when);
    writer.close();
  }
  EXPECT_EQ(unzipTest(archive(), "plumtide"), 0);
  EXPECT_NE(unzipTest(archive(), "wrong"), 0);
  struct stat st {};
  ASSERT_EQ(::stat(archive().c_str(), &st), 0);
  // Mode 0600: only the owner may read or write the archive.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ZipArchiveReader reader(archive(), "plumtide");
  ASSERT_EQ(reader.entries().size(), 5u);
  const auto* dll = findEntry(reader, "Users/Jöhn/bar.dll");
  ASSERT_NE(dll, nullptr);
  EXPECT_TRUE(dll->encrypted);
  EXPECT_EQ(dll->modified, when);
  EXPECT_EQ(dll->dosAttributes, 0x27u);
  EXPECT_EQ(reader.read("Users/Jöhn/bar.dll"), bytes("MZ program bytes"));
  EXPECT_EQ(reader.read("Users/Jöhn/bar.dll:Zone.Identifier"), bytes("[ZoneTransfer]\r\nZoneId=3\r\n"));
  EXPECT_TRUE(reader.read("empty.txt").empty());
  const auto* folder = findEntry(reader, "Users/Jöhn/Empty/");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->isFolder());
  // The folder was added with 0x02 and comes back as 0x12: the directory attribute 0x10 is added,
  // and its name gains a trailing slash.
  EXPECT_EQ(folder->dosAttributes, 0x12u);
  EXPECT_THROW(reader.read("missing"), ZipError);
}

TEST_F(ZipArchiveTest, AddingToAnArchiveKeepsItsEntriesAndReplacesSameNames) {
  {
    ZipArchiveWriter first(archive(), "plumtide");
    first.add("keep.txt", bytes("kept"), 0);
    first.add("same.txt", bytes("old"), 0);
    first.close();
  }
  {
    // A second writer over the same path keeps the entries it does not replace. Adding same.txt
    // twice in it keeps only the last content, which also replaces the old entry.
    ZipArchiveWriter second(archive(), "plumtide");
    second.add("same.txt", bytes("first try"), 0);
    second.add("same.txt", bytes("new"), 0);
    second.add("tvRecovery.ini", bytes("[Main1]"), 0);
    second.close();
  }
  EXPECT_EQ(unzipTest(archive(), "plumtide"), 0);
  ZipArchiveReader reader(archive(), "plumtide");
  EXPECT_EQ(reader.entries().size(), 3u);
  EXPECT_EQ(reader.read("keep.txt"), bytes("kept"));
  EXPECT_EQ(reader.read("same.txt"), bytes("new"));
  std::size_t leftovers = 0;
  // Only the archive may remain in the folder, so any file used while merging is gone after close.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) leftovers += e.path() != archive();
  EXPECT_EQ(leftovers, 0u);
}

TEST_F(ZipArchiveTest, WriterRefusesUnsafeNamesAndWritesNothingForThem) {
  ZipArchiveWriter writer(archive(), "plumtide");
  // Each refused name throws at add, so close has nothing to write.
  for (std::string_view name : {"../evil.dll", "/etc/passwd", "C:/evil.dll", "a\\b", "a//b", ""}) {
    EXPECT_THROW(writer.add(name, bytes("x"), 0), ZipError) << name;
  }
  EXPECT_THROW(writer.addFolder("../up", 0), ZipError);
  EXPECT_THROW(writer.add("folder/", bytes("x"), 0), ZipError);
  writer.close();
  // With no entry accepted, close creates no archive at all.
  EXPECT_FALSE(std::filesystem::exists(archive()));
}

TEST_F(ZipArchiveTest, FailedCloseNamesTheArchiveAndLeavesNothing) {
  const auto inMissingFolder = dir_.path() / "missing" / "FooBar.zip";
  // The writer can be built for a path whose folder is missing; the failure comes only at close.
  ZipArchiveWriter writer(inMissingFolder, "plumtide");
  writer.add("a.txt", bytes("a"), 0);
  try {
    writer.close();
    FAIL() << "close succeeded";
  } catch (const ZipError& e) {
    EXPECT_NE(std::string(e.what()).find(inMissingFolder.string()), std::string::npos) << e.what();
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));

  // A damaged archive to add to stays as it was.
  writeAll(archive(), "not a zip archive");
  // Merging into a file that is not an archive fails at close, and the file keeps its content with
  // nothing left beside it.
  ZipArchiveWriter onDamaged(archive(), "plumtide");
  onDamaged.add("a.txt", bytes("a"), 0);
  EXPECT_THROW(onDamaged.close(), ZipError);
  EXPECT_EQ(readAll(archive()), "not a zip archive");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

TEST_F(ZipArchiveTest, ReaderOpensArchivesOfTheZipTool) {
  const auto source = dir_.path() / "src";
  std::filesystem::create_directories(source / "Sub");
  writeAll(source / "Sub" / "note.txt", "planted note");
  const auto planted = dir_.path() / "planted.zip";
  // zip -P writes entries with the traditional ZIP password encryption. It runs from inside
  // source, so the stored names start at Sub/.
  ASSERT_EQ(kv::test::runCommand("cd " + quoted(source) + " && zip -q -r -P plumtide " + quoted(planted) + " Sub")
                .status,
            0);
  ZipArchiveReader reader(planted, "plumtide");
  const auto* note = findEntry(reader, "Sub/note.txt");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->encrypted);
  EXPECT_NE(findEntry(reader, "Sub/"), nullptr);
  EXPECT_EQ(reader.read("Sub/note.txt"), bytes("planted note"));

  // Opening and listing succeed with the wrong password; only read fails.
  ZipArchiveReader wrongPassword(planted, "wrong");
  EXPECT_THROW(wrongPassword.read("Sub/note.txt"), ZipError);
}

TEST_F(ZipArchiveTest, ReaderRefusesMissingForeignAndDamagedArchives) {
  EXPECT_THROW(ZipArchiveReader(dir_.path() / "missing.zip", "plumtide"), ZipError);
  writeAll(archive(), "not a zip archive");
  EXPECT_THROW(ZipArchiveReader(archive(), "plumtide"), ZipError);

  // Stored without compression, so one byte of the content can be changed
  // in place; the CRC then no longer matches.
  const auto source = dir_.path() / "note.txt";
  writeAll(source, "original content of the note");
  const auto stored = dir_.path() / "stored.zip";
  // -j stores the file without its folder path, and -0 stores it without compression.
  ASSERT_EQ(kv::test::runCommand("zip -q -j -0 " + quoted(stored) + " " + quoted(source)).status, 0);
  std::string raw = readAll(stored);
  // The name note.txt does not contain "original", so the first hit lies in the stored content.
  const auto at = raw.find("original");
  ASSERT_NE(at, std::string::npos);
  raw[at] = 'O';
  writeAll(stored, raw);
  ZipArchiveReader reader(stored, "");
  EXPECT_THROW(reader.read("note.txt"), ZipError);
}

// A deflated entry whose headers claim more than the reader accepts.
std::string archiveClaimingHugeEntry() {
  std::string out;
  auto u16 = [&](std::uint16_t v) { out += char(v & 0xff), out += char(v >> 8); };
  auto u32 = [&](std::uint32_t v) { u16(std::uint16_t(v & 0xffff)), u16(std::uint16_t(v >> 16)); };
  const std::string name = "huge.bin";
  const std::uint32_t claimed = static_cast<std::uint32_t>(kMaxZipEntrySize + 1);
  auto common = [&] {
    // Fields shared by both headers, in ZIP order: version needed 20, flags 0, method 8 (deflate),
    // time, date, CRC 0, compressed size 2, uncompressed size, name length, and extra length 0.
    u16(20), u16(0), u16(8), u16(0), u16(0x21), u32(0), u32(2), u32(claimed);
    u16(static_cast<std::uint16_t>(name.size())), u16(0);
  };
  u32(0x04034b50), common(), out += name, out += std::string("\x03\x00", 2);
  const auto centralAt = static_cast<std::uint32_t>(out.size());
  u32(0x02014b50), u16(20), common(), u16(0), u16(0), u16(0), u32(0), u32(0), out += name;
  const auto centralSize = static_cast<std::uint32_t>(out.size()) - centralAt;
  u32(0x06054b50), u16(0), u16(0), u16(1), u16(1), u32(centralSize), u32(centralAt), u16(0);
  return out;
}

TEST_F(ZipArchiveTest, ReaderRefusesEntriesAboveTheLimit) {
  writeAll(archive(), archiveClaimingHugeEntry());
  ZipArchiveReader reader(archive(), "");
  // Listing accepts the entry and reports the claimed size; only read refuses it.
  ASSERT_EQ(reader.entries().size(), 1u);
  EXPECT_EQ(reader.entries()[0].size, kMaxZipEntrySize + 1);
  try {
    reader.read("huge.bin");
    FAIL() << "read succeeded";
  } catch (const ZipError& e) {
    EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kv::fix
