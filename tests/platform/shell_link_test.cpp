// Shell links read and written by our own code, checked against real links
// and against the independent reader lnkinfo (package liblnk-utils).
#include "platform/shell_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/byte_view.h"
#include "platform/shell_items.h"
#include "platform/text_codec.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The code page of the Windows that wrote the real links.
constexpr unsigned kWestern = 1252;

// A file that cannot be opened leaves the stream failed and yields an empty vector rather than an
// error.
Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary ofstream closes at the end of the statement, so the file is complete before
// lnkinfo reads it.
void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// What lnkinfo prints of a link: "\tName\t\t: value" lines, and the names
// of its shell items in order.
struct LnkInfo {
  // emplace keeps the first value when lnkinfo prints the same field name twice.
  std::map<std::string, std::string> fields;
  std::vector<std::pair<std::string, std::string>> items;  // (field name, value)

  // A missing field reads as an empty string, which matches how empty ShellLink members compare.
  std::string field(const std::string& name) const {
    const auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
  }
  // The target as our reader resolves it, from what lnkinfo shows.
  std::string target() const {
    // Takes the first nonempty of these fields in this order; e.g. a link that shows both a local
    // path and a relative path resolves to the local path.
    for (const char* name : {"Local path", "Network path", "Environment variables location", "Relative path"})
      if (!field(name).empty()) return field(name);
    return {};
  }
};

// Runs lnkinfo with stderr discarded and throws on a nonzero status, so a missing tool fails the
// test instead of comparing against empty values. Lines from "Link target identifier:" up to
// either closing heading go to items in order; all others go to fields.
LnkInfo runLnkinfo(const fs::path& file) {
  const auto result = kv::test::runCommand("lnkinfo '" + file.string() + "' 2>/dev/null");
  if (result.status != 0) throw std::runtime_error("lnkinfo failed on " + file.string());
  LnkInfo info;
  std::istringstream lines(result.out);
  bool inItems = false;
  for (std::string line; std::getline(lines, line);) {
    // The section flag changes before the line is parsed; the heading lines start with no tab, so
    // they themselves are skipped.
    if (line.starts_with("Link target identifier:")) inItems = true;
    if (line.starts_with("Distributed link tracking") || line.starts_with("Windows Shortcut information:"))
      inItems = false;
    const std::size_t colon = line.find(": ");
    // Only tab-indented "name: value" lines carry data; blank lines and headings are skipped.
    if (line.empty() || line[0] != '\t' || colon == std::string::npos) continue;
    // The name is cut at the first ": " and stripped of tabs on both sides; e.g. "\tLocal
    // path\t\t: C:\x" gives name "Local path" and value "C:\x".
    std::string name = line.substr(0, colon);
    name.erase(0, name.find_first_not_of('\t'));
    name.erase(name.find_last_not_of('\t') + 1);
    const std::string value = line.substr(colon + 2);
    if (inItems) info.items.emplace_back(name, value);
    else info.fields.emplace(name, value);
  }
  return info;
}

// The path lnkinfo's shell items name when they start at "My Computer":
// the volume, then each file entry's long name (else its name).
std::string itemsPath(const LnkInfo& info) {
  // Each "Shell folder name" overwrites rooted, so the last folder item decides it. The volume
  // keeps two characters, e.g. "C:\" becomes "C:", and a "Long name" replaces the "Name" just
  // before it.
  bool rooted = false;
  std::string volume;
  std::vector<std::string> names;
  for (const auto& [name, value] : info.items) {
    if (name == "Shell folder name") rooted = value == "My Computer";
    if (name == "Volume name") volume = value.substr(0, 2);
    if (name == "Name") names.push_back(value);
    if (name == "Long name" && !names.empty()) names.back() = value;
  }
  // With no "My Computer" root or no volume the result is empty, so pathFromIdList must also give
  // empty for such lists.
  if (!rooted || volume.empty()) return {};
  std::string path = volume;
  for (const std::string& name : names) path += "\\" + name;
  // A volume with no file entries ends in a backslash, matching drive-root targets such as "D:\".
  return names.empty() ? path + "\\" : path;
}

// Sorted, since directory_iterator gives no fixed order.
std::vector<fs::path> realLinks() {
  std::vector<fs::path> links;
  for (const auto& entry : fs::directory_iterator(kv::test::realFixturesDir() / "lnk"))
    if (entry.path().extension() == ".lnk") links.push_back(entry.path());
  std::sort(links.begin(), links.end());
  return links;
}

TEST(ShellLink, RealLinksReadAsLnkinfoReadsThem) {
  const auto links = realLinks();
  // At least five fixtures, so the loop cannot pass on an empty folder.
  ASSERT_GE(links.size(), 5u);
  for (const fs::path& file : links) {
    SCOPED_TRACE(file.filename().string());
    const auto link = parseShellLink(readBytes(file), kWestern);
    ASSERT_TRUE(link);
    const LnkInfo expected = runLnkinfo(file);
    EXPECT_EQ(link->target, expected.target());
    EXPECT_EQ(link->arguments, expected.field("Command line arguments"));
    EXPECT_EQ(link->workingFolder, expected.field("Working directory"));
    EXPECT_EQ(link->description, expected.field("Description"));
    EXPECT_EQ(link->iconLocation, expected.field("Icon location"));
    // iconIndex is compared as decimal text because that is how lnkinfo prints it.
    EXPECT_EQ(std::to_string(link->iconIndex), expected.field("Icon index"));
  }
}

TEST(ShellLink, IdListsOfRealLinksNameTheSamePathAsLnkinfoShows) {
  int compared = 0;
  for (const fs::path& file : realLinks()) {
    SCOPED_TRACE(file.filename().string());
    const Bytes bytes = readBytes(file);
    const ByteView view(bytes);
    // The flags word at offset 20 has bit 0 set when an ID list follows the 76-byte header. The
    // list's 16-bit size sits at 76 and its data starts at 78.
    if (!(*view.u32(20) & 1)) continue;  // no ID list
    // sub gives nothing when the stated size runs past the file, which ASSERT_TRUE catches.
    const auto list = view.sub(78, *view.u16(76));
    ASSERT_TRUE(list);
    const std::string path = pathFromIdList(*list, kWestern);
    EXPECT_EQ(path, itemsPath(runLnkinfo(file)));
    // Only nonempty paths count, so the final check proves that real comparisons took place.
    compared += path.empty() ? 0 : 1;
  }
  EXPECT_GE(compared, 3);  // the fixtures hold three drive paths: the check must not pass empty
}

TEST(ShellLink, WrittenLinksReadBackAndLnkinfoReadsThemAlike) {
  // The cases cover a drive path, characters outside code page 1252, a UNC path, environment
  // strings, a relative path, a drive root and a link with no target.
  const std::vector<ShellLink> cases = {
      {"C:\\Program Files\\Tool\\tool.exe", "/run --quiet", "C:\\Program Files\\Tool", "A tool",
       "C:\\Program Files\\Tool\\tool.exe", 2, 3},
      {"C:\\Users\\Zoë\\Документы\\файл — 1.txt", "", "C:\\Users\\Zoë", "Zoë's «file»", "", 0, 1},
      {"\\\\server\\share\\dir\\setup.exe", "-x", "", "", "", 0, 7},
      {"%windir%\\system32\\notepad.exe", "", "%USERPROFILE%", "", "%windir%\\system32\\shell32.dll", -21, 1},
      {".\\sub\\relative.txt", "", "", "", "", 0, 1},
      {"D:\\", "", "", "", "", 0, 1},
      {"", "", "", "Only a description", "", 0, 1},
  };
  kv::test::TempDir dir;
  for (const ShellLink& link : cases) {
    SCOPED_TRACE(link.target);
    // The whole struct must survive the round trip, including fields lnkinfo is not asked about.
    const Bytes bytes = writeShellLink(link, kWestern);
    const auto back = parseShellLink(bytes, kWestern);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, link);

    // One file name is reused, so each case overwrites the previous link.
    const fs::path file = dir.path() / "written.lnk";
    writeBytes(file, bytes);
    const LnkInfo info = runLnkinfo(file);
    EXPECT_EQ(info.target(), link.target);
    EXPECT_EQ(info.field("Command line arguments"), link.arguments);
    EXPECT_EQ(info.field("Working directory"), link.workingFolder);
    EXPECT_EQ(info.field("Description"), link.description);
    EXPECT_EQ(info.field("Icon location"), link.iconLocation);
    // Only targets of the form "X:..." are checked against the ID list path; the other targets are
    // checked through target() alone.
    if (link.target.size() > 2 && link.target[1] == ':') {
      EXPECT_EQ(itemsPath(info), link.target);
    }
  }
}

// Only the target changes before rewriting, yet neither the 8-bit nor the UTF-16LE form of the old
// folder name "Dropper" may appear anywhere, so no ID list or link info bytes may carry over from
// the old target.
TEST(ShellLink, ARewrittenTargetLeavesNoTraceOfTheOldOne) {
  ShellLink link{"C:\\Malware\\Dropper\\evil.exe", "--silent", "C:\\Malware", "Evil", "", 0, 1};
  auto read = parseShellLink(writeShellLink(link, kWestern), kWestern);
  ASSERT_TRUE(read);
  read->target = "C:\\Windows\\notepad.exe";
  const Bytes rewritten = writeShellLink(*read, kWestern);
  // Viewing the bytes as a string lets find search for both encodings of the old name.
  const std::string text(rewritten.begin(), rewritten.end());
  const Bytes wide = utf8ToUtf16LeBytes("Dropper");
  EXPECT_EQ(text.find("Dropper"), std::string::npos);
  EXPECT_EQ(text.find(std::string(wide.begin(), wide.end())), std::string::npos);
  EXPECT_EQ(parseShellLink(rewritten, kWestern)->target, "C:\\Windows\\notepad.exe");
}

// Every prefix shorter than the whole file, from zero bytes up, must be refused, so no read may go
// past the given span.
TEST(ShellLink, EveryTruncationOfARealLinkIsRefused) {
  for (const fs::path& file : realLinks()) {
    SCOPED_TRACE(file.filename().string());
    const Bytes bytes = readBytes(file);
    for (std::size_t size = 0; size < bytes.size(); ++size)
      ASSERT_FALSE(parseShellLink(std::span(bytes.data(), size), kWestern)) << "cut at " << size;
  }
}

TEST(ShellLink, MalformedStructuresAreRefused) {
  // A known-good link is parsed, then its structures are located: the ID list size at 76, the link
  // info right after the list (its first 32 bits are its size), and the string data after that.
  const Bytes good = writeShellLink({"C:\\a\\b.exe", "x", "C:\\a", "d", "", 0, 1}, kWestern);
  ASSERT_TRUE(parseShellLink(good, kWestern));
  const ByteView view(good);
  const std::size_t idList = 76;
  const std::size_t linkInfo = idList + 2 + view.u16(idList).value();
  const std::size_t strings = linkInfo + view.u32(linkInfo).value();
  // The last four bytes are taken as the terminal block's size field, which the last two cases
  // overwrite.
  const std::size_t terminal = good.size() - 4;
  struct Edit {
    std::size_t offset;
    std::uint32_t value;
    int width;
  };
  // Each case patches little-endian values into a fresh copy. The 8-bit base path case first
  // zeroes the UTF-16 offset at linkInfo + 28, so that the offset at linkInfo + 16 is the one
  // read.
  const std::pair<const char*, std::vector<Edit>> cases[] = {
      {"header size", {{0, 0x4D, 4}}},
      {"class id", {{4, 0x02, 1}}},
      {"ID list longer than the file", {{idList, 0xFFFF, 2}}},
      {"link info longer than the file", {{linkInfo, 0x7FFFFFFF, 4}}},
      {"link info header too small", {{linkInfo + 4, 0x10, 4}}},
      {"UTF-16 base path outside the link info", {{linkInfo + 28, 0x7FFF0000, 4}}},
      {"8-bit base path outside the link info", {{linkInfo + 28, 0, 4}, {linkInfo + 16, 0x7FFF0000, 4}}},
      {"string longer than the file", {{strings, 0xFFFF, 2}}},
      {"extra data block longer than the file", {{terminal, 0x100, 4}}},
      {"extra data block too small for its signature", {{terminal, 5, 4}}},
  };
  for (const auto& [name, edits] : cases) {
    SCOPED_TRACE(name);
    Bytes bad = good;
    // Writes width bytes of value, low byte first.
    for (const Edit& edit : edits)
      for (int i = 0; i < edit.width; ++i) bad[edit.offset + i] = static_cast<std::uint8_t>(edit.value >> (8 * i));
    EXPECT_FALSE(parseShellLink(bad, kWestern));
  }

  // The prefix is a valid link, so only the size over kMaxShellLinkSize can cause the refusal.
  Bytes huge(kMaxShellLinkSize + 1, 0);
  std::copy(good.begin(), good.end(), huge.begin());
  EXPECT_FALSE(parseShellLink(huge, kWestern));
}

// Drive C maps to the temp folder, so FileOps turns "C:\..." paths into paths under it.
TEST(ShellLink, FilesAreReadAndWrittenThroughTheDrives) {
  kv::test::TempDir dir;
  DriveMap drives;
  drives.map('C', dir.path());
  const FileOps files(drives);
  const ShellLink link{"C:\\Windows\\regedit.exe", "", "C:\\Windows", "Registry", "", 0, 1};
  ASSERT_TRUE(files.createFolders("C:\\Users\\Desktop").ok());
  // The folder names are written in lower case and read back in another case, so lookup through
  // the drives must ignore case against the folders made by createFolders.
  ASSERT_TRUE(writeShellLinkFile(files, "C:\\users\\desktop\\Registry.lnk", link, kWestern).ok());
  EXPECT_EQ(readShellLinkFile(files, "C:\\USERS\\Desktop\\registry.LNK", kWestern), link);

  // A missing file and a file that is not a link both give an empty result rather than a throw.
  EXPECT_FALSE(readShellLinkFile(files, "C:\\Users\\Desktop\\missing.lnk", kWestern));
  std::ofstream(dir.path() / "Users" / "Desktop" / "text.lnk") << "not a link";
  EXPECT_FALSE(readShellLinkFile(files, "C:\\Users\\Desktop\\text.lnk", kWestern));
}

}  // namespace
}  // namespace kv::platform
