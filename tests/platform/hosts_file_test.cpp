// The hosts-file model: its line parsers, the index of mapped hosts, the
// program's block between its markers, and saving on an installation.
#include "platform/hosts_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "platform/hosts_lines.h"
#include "platform/image_builder.h"
#include "platform/windows_target.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The markers and block comment are held as std::string so that the tests can join them to other
// text with "+" and compare them with elements of Lines().
const std::string kStart(kHostsStartMarker);
const std::string kEnd(kHostsEndMarker);
const std::string kComment(kHostsBlockComment);
// FindHostsFile and FileName report paths in the installation's own Windows form, with drive
// letter and backslashes, not as host paths.
constexpr const char* kSystemHosts = "C:\\Windows\\System32\\drivers\\etc\\hosts";

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The stream is opened in binary mode, so "\r\n" endings come back exactly as saved. A file that
  // cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The parent folders are created first. Binary mode writes every "\r" and "\n" as given, so the
  // tests control the line endings byte for byte.
  std::ofstream(path, std::ios::binary) << text;
}

std::string joined(const HostList& list) {
  std::string text;
  // Each entry becomes "host=address;" in the list's own order, so a single string comparison
  // checks the names, the addresses and their order together.
  for (const HostEntry& entry : list) text += entry.host + "=" + entry.address + ";";
  return text;
}

THostsFile model(const std::string& text) {
  THostsFile hosts;
  hosts.LoadText(text);
  return hosts;
}

// "hosts.yyyymmdd-hhnnss.backup"
bool isBackupName(const std::string& name) {
  // Each '9' in the shape stands for any one decimal digit. Every other character must match
  // exactly, and the length must be equal.
  const std::string shape = "hosts.99999999-999999.backup";
  if (name.size() != shape.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (shape[i] == '9' ? !std::isdigit(static_cast<unsigned char>(name[i])) : name[i] != shape[i]) return false;
  return true;
}

// The lines between the two markers.
Lines block(const THostsFile& hosts) {
  // The slice takes the lines strictly between StartIndex and EndIndex, so it includes the block
  // comment but neither marker. Loading always yields a start marker above an end marker, as the
  // repair test checks.
  return Lines(hosts.Lines().begin() + hosts.StartIndex() + 1, hosts.Lines().begin() + hosts.EndIndex());
}

// A REG_EXPAND_SZ value in .reg text.
std::string expandString(const std::string& text) {
  std::string hex = "hex(2):";
  char byte[8];
  // Each character, plus a final NUL, is written as a little-endian 16-bit unit: "xx,00,". For
  // example, "A" gives "41,00," and then "00,00,".
  for (unsigned char c : text + '\0') {
    std::snprintf(byte, sizeof byte, "%02x,00,", c);
    hex += byte;
  }
  // This drops the trailing comma, so "A" ends as "hex(2):41,00,00,00".
  hex.pop_back();
  return hex;
}

// A Windows 7 installation holding just the hives the hosts file needs and
// the given files (paths below the drive root, with "/").
class Installation {
 public:
  // The description names two hives and the .reg text for each. When dataBasePath is empty, the
  // Tcpip Parameters key has no DataBasePath value, so lookup must fall back to the default
  // folders.
  Installation(const std::optional<std::string>& dataBasePath, const std::map<std::string, std::string>& files) {
    const fs::path description = dir_.path() / "description";
    writeText(description / "image.txt",
              "hive\tWindows\\System32\\config\\SOFTWARE\tHKLM\\SOFTWARE\tsoftware.reg\n"
              "hive\tWindows\\System32\\config\\SYSTEM\tHKLM\\SYSTEM\tsystem.reg\n");
    writeText(description / "software.reg",
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
              "\"CurrentVersion\"=\"6.1\"\n\"SystemRoot\"=\"C:\\\\Windows\"\n");
    // Select\Current set to 1 makes ControlSet001 the current control set, which is where the
    // Tcpip parameters are written.
    std::string system =
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Select]\n\"Current\"=dword:00000001\n\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\Tcpip\\Parameters]\n";
    // The value is written as REG_EXPAND_SZ, so variables such as %SystemRoot% stay unexpanded in
    // the hive and must be expanded by the code under test.
    if (dataBasePath) system += "\"DataBasePath\"=" + expandString(*dataBasePath) + "\n";
    writeText(description / "system.reg", system);
    for (const auto& [path, content] : files) writeText(description / "files" / path, content);
    // The etc folder exists even when no hosts file is given, so the "missing file" cases test an
    // absent file and not an absent folder.
    fs::create_directories(description / "files" / "Windows" / "System32" / "drivers" / "etc");
    // The image must be built before the target is made from drive(), because the target reads the
    // hives written here.
    platform::buildImage(description, drive());
    target_ = std::make_unique<platform::WindowsTarget>(
        platform::TargetOptions{drive(), {}, "", dir_.path() / "copies"});
  }
  fs::path drive() const { return dir_.path() / "C"; }
  fs::path etc() const { return drive() / "Windows" / "System32" / "drivers" / "etc"; }
  const platform::WindowsTarget& target() const { return *target_; }
  // The returned FileOps works on the target's drive list. Tests use it to read and set Windows
  // file attributes that the host file system does not model directly.
  platform::FileOps files() const { return platform::FileOps(target_->drives()); }

 private:
  kv::test::TempDir dir_;
  std::unique_ptr<platform::WindowsTarget> target_;
};

TEST(HostsLines, SplitIntoAddressAndHostNames) {
  struct Case {
    const char* line;
    const char* address;
    const char* rest;
    const char* first;
    Lines hosts;
  };
  // Each case gives the address, the rest after it (with leading blanks and tabs dropped), the
  // first name alone, and the full list of names. Names stop at "#", and a line holding only one
  // word has an empty rest.
  const Case cases[] = {
      {"127.0.0.1 localhost", "127.0.0.1", "localhost", "localhost", {"localhost"}},
      {"10.0.0.1\ta.example  b.example\tc.example", "10.0.0.1", "a.example  b.example\tc.example", "a.example",
       {"a.example", "b.example", "c.example"}},
      {"10.0.0.1\t \t a.example b.example", "10.0.0.1", "a.example b.example", "a.example", {"a.example", "b.example"}},
      {"10.0.0.1 a\tb c", "10.0.0.1", "a\tb c", "a", {"a", "b", "c"}},
      // A tab before the first blank separates.
      {"10.0.0.1\tx y", "10.0.0.1", "x y", "x", {"x", "y"}},
      // A comment's words are no host names.
      {"1.2.3.4 a.example # b c", "1.2.3.4", "a.example # b c", "a.example", {"a.example"}},
      {"1.2.3.4 a.example#b c", "1.2.3.4", "a.example#b c", "a.example", {"a.example"}},
      {"1.2.3.4 # b c", "1.2.3.4", "# b c", "", {}},
      // "// {undo}" loses the blank after "//".
      {"127.0.0.1 // {undo}bad.example", "127.0.0.1", "//{undo}bad.example", "//{undo}bad.example",
       {"//{undo}bad.example"}},
      {"lonely", "lonely", "", "", {}},
      // Control characters around a name are no part of it.
      {"1.1.1.1 a b\r\x01 c", "1.1.1.1", "a b\r\x01 c", "a", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string rest, address;
    // The third argument false asks for the whole rest of the line. True, used below, asks for
    // just the first host name, which is empty when a comment follows the address.
    SplitLine(c.line, rest, false, address);
    EXPECT_EQ(address, c.address);
    EXPECT_EQ(rest, c.rest);
    SplitLine(c.line, rest, true, address);
    EXPECT_EQ(rest, c.first);
    Lines hosts;
    SplitHosts(c.line, hosts, address);
    EXPECT_EQ(hosts, c.hosts);
  }
}

TEST(HostsFileModel, IndexesTheHostsOfEntryLines) {
  struct Case {
    const char* name;
    std::string text;
    const char* all;
    const char* redirected;
  };
  const Case cases[] = {
      {"local and redirected",
       "127.0.0.1\tlocalhost loop\r\n0.0.0.0 ads.example\r\n127.0.0.9 nine.example\r\n127.1.0.1 far.example\r\n"
       "10.0.0.1 evil.example\r\n",
       "localhost=127.0.0.1;loop=127.0.0.1;ads.example=0.0.0.0;nine.example=127.0.0.9;far.example=127.1.0.1;"
       "evil.example=10.0.0.1;",
       "far.example=127.1.0.1;evil.example=10.0.0.1;"},
      {"comments, single words and indentation",
       "# 10.0.0.1 commented.example\n   10.0.0.2 indented.example   \nsingleword\n\n1.2.3.4 a.example # b c\n",
       "indented.example=10.0.0.2;a.example=1.2.3.4;", "indented.example=10.0.0.2;a.example=1.2.3.4;"},
      {"lone carriage returns and a last line without ending", "10.0.0.1 a\r10.0.0.2 b", "a=10.0.0.1;b=10.0.0.2;",
       "a=10.0.0.1;b=10.0.0.2;"},
      {"byte-order mark", "\xEF\xBB\xBF" "10.0.0.1 first.example\n", "first.example=10.0.0.1;",
       "first.example=10.0.0.1;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const THostsFile hosts = model(c.text);
    EXPECT_EQ(joined(hosts.AllHosts()), c.all);
    EXPECT_EQ(joined(hosts.RedirectedHosts()), c.redirected);
  }
  // Host lookups ignore case, and an address never counts as a host name.
  const THostsFile hosts = model("127.0.0.1 LocalHost\n");
  EXPECT_TRUE(hosts.HasHost("localhost"));
  EXPECT_TRUE(hosts.LocalHosts().contains("LOCALHOST"));
  EXPECT_FALSE(hosts.HasHost("127.0.0.1"));
}

TEST(HostsFileModel, LoadingRepairsTheBlockIntoOne) {
  struct Case {
    const char* name;
    Lines text;
    Lines expected;
  };
  // The cases show the repairs. With no markers, a blank line, the whole block and a blank line
  // are appended. A lone start gets an end right after it and no comment. A lone end gets a start
  // and the comment before it. Stray or misordered markers are dropped.
  const Case cases[] = {
      {"no markers", {"10.0.0.1 x"}, {"10.0.0.1 x", "", kStart, kComment, kEnd, ""}},
      {"empty file", {}, {"", kStart, kComment, kEnd, ""}},
      {"start only", {kStart, "127.0.0.1 a"}, {kStart, kEnd, "127.0.0.1 a"}},
      {"end only", {"10.0.0.1 x", kEnd}, {"10.0.0.1 x", kStart, kComment, kEnd}},
      {"end above start", {kEnd, "127.0.0.1 a", kStart, "127.0.0.1 b"}, {"127.0.0.1 a", kStart, kEnd, "127.0.0.1 b"}},
      {"two ends above start", {kEnd, "x", kEnd, kStart}, {"x", kStart, kEnd}},
      {"stray markers", {kStart, "a", kEnd, kStart, "b", kEnd, kEnd}, {"a", kStart, "b", kEnd}},
      {"whole block", {"x", kStart, kComment, "127.0.0.1 a", kEnd}, {"x", kStart, kComment, "127.0.0.1 a", kEnd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    // Every line, including the last, is ended with "\r\n". The "empty file" case therefore loads
    // an empty string.
    for (const std::string& line : c.text) text += line + "\r\n";
    THostsFile hosts = model(text);
    EXPECT_EQ(hosts.Lines(), c.expected);
    EXPECT_GE(hosts.StartIndex(), 0);
    EXPECT_GT(hosts.EndIndex(), hosts.StartIndex());
    // Saving and reloading a repaired file must give the same text. Otherwise each load would add
    // another blank line or block.
    const std::string saved = hosts.Text();
    hosts.LoadText(saved);
    EXPECT_EQ(hosts.Text(), saved) << "a repaired file loads unchanged";
  }
}

TEST(HostsFileModel, InsertedEntriesSkipHostsTheFileAlreadyMaps) {
  THostsFile hosts = model("10.0.0.1 known.example\r\n" + kStart + "\r\n" + kComment + "\r\n127.0.0.1\tblocked.example\r\n" +
                           kEnd + "\r\n");
  std::vector<std::pair<int, int>> progress;
  hosts.OnProgress = [&](int position, int count) { progress.emplace_back(position, count); };
  // Every name in the first line is already mapped, in any case, so that line is dropped. The
  // second line's names are already mapped as well, so it adds nothing. The third line keeps only
  // new.example and other.example.
  hosts.InsertEntries({"127.0.0.1\tKNOWN.example", "127.0.0.1\tknown.example Blocked.example",
                       "127.0.0.1\tnew.example known.example other.example"});
  EXPECT_EQ(block(hosts), (Lines{kComment, "127.0.0.1\tblocked.example", "127.0.0.1\tnew.example other.example"}));
  // Progress is reported once per entry given, as (index, total), whether or not that entry was
  // added.
  EXPECT_EQ((progress), (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}}));
  EXPECT_EQ(*hosts.LocalHosts().addressOf("new.example"), "127.0.0.1");
  // Inserting does not override the mapping that was already outside the block.
  EXPECT_EQ(*hosts.AllHosts().addressOf("known.example"), "10.0.0.1");
}

TEST(HostsFileModel, ClearedBlockTakesNewEntriesInOrderAfterItsComment) {
  THostsFile hosts = model(kStart + "\n" + kComment + "\n127.0.0.1 old.example\n" + kEnd + "\n10.0.0.1 x\n");
  // ClearBlock also removes the block comment, leaving the two markers next to each other.
  hosts.ClearBlock();
  EXPECT_EQ(hosts.Lines(), (Lines{kStart, kEnd, "10.0.0.1 x"}));
  EXPECT_FALSE(hosts.HasHost("old.example"));
  hosts.InsertEntries({"127.0.0.1\tb.example", "127.0.0.1 a.example"});
  // InsertEntries restores the comment first, keeps the given order, and rewrites a blank between
  // address and name as a tab.
  EXPECT_EQ(hosts.Lines(), (Lines{kStart, kComment, "127.0.0.1\tb.example", "127.0.0.1\ta.example", kEnd, "10.0.0.1 x"}));
}

TEST(HostsFileModel, AnUndoNameRemovesTheHostInsteadOfAddingIt) {
  THostsFile hosts = model("10.0.0.1 bad.example good.example\n");
  const Lines before = block(hosts);
  // The "{undo}" name takes bad.example out of the line outside the block, and the rest of that
  // line is rewritten with a tab. The block itself gets no new line.
  hosts.InsertEntries({"127.0.0.1 // {undo}bad.example"});
  EXPECT_EQ(hosts.Lines().front(), "10.0.0.1\tgood.example");
  EXPECT_EQ(block(hosts), before);
  EXPECT_FALSE(hosts.HasHost("bad.example"));
  EXPECT_FALSE(hosts.RedirectedHosts().contains("bad.example"));
}

TEST(HostsFileModel, RemovingHostsRewritesEntryLinesAndLeavesCommentsAlone) {
  THostsFile hosts = model(
      "127.0.0.1      localhost\n"
      "10.0.0.1 evil.example Other.example # note\n"
      "  # indented 1.2.3.4 comment\n"
      "1.2.3.4 # a comment only\n"
      "10.0.0.2 EVIL.example\n");
  std::vector<int> positions;
  hosts.OnProgress = [&](int position, int) { positions.push_back(position); };
  hosts.RemoveHosts({"Evil.Example"});
  // Names are matched without regard to case. The rest of an entry line is rewritten with a tab
  // and keeps its "# note". Comment lines and the address-only line are left as they were. The
  // last line loses its only name and is deleted.
  EXPECT_EQ(Lines(hosts.Lines().begin(), hosts.Lines().begin() + 4),
            (Lines{"127.0.0.1\tlocalhost", "10.0.0.1\tOther.example # note", "  # indented 1.2.3.4 comment",
                   "1.2.3.4 # a comment only"}));
  EXPECT_EQ(hosts.Lines()[4], "");  // the next line is the repaired block's
  // Lines are visited from the last entry line upward. The indented comment line at index 2 is not
  // reported.
  EXPECT_EQ(positions, (std::vector<int>{4, 3, 1, 0}));
  EXPECT_FALSE(hosts.HasHost("evil.example"));
  EXPECT_EQ(joined(hosts.RedirectedHosts()), "Other.example=10.0.0.1;");
}

TEST(HostsFileModel, ARemovedHostWithTrailingControlCharactersIsGone) {
  // The explicit length of 16 keeps the two NUL bytes, which a plain C string would end at.
  THostsFile hosts = model(std::string("1.1.1.1 a b\0\0 c\n", 16));
  hosts.RemoveHosts({"b", "c"});
  EXPECT_FALSE(hosts.HasHost("b"));
  EXPECT_TRUE(hosts.HasHost("a"));
  // The NUL bytes after "b" are not part of the name, so removing "b" and "c" leaves only "a" on
  // the line.
  EXPECT_EQ(hosts.Lines()[0], "1.1.1.1\ta");
}

TEST(HostsFileModel, BlockEntriesAreRemovedOneByOne) {
  // The block holds three lines: the comment and two entry lines carrying three names.
  THostsFile hosts = model("10.0.0.1 x\n" + kStart + "\n" + kComment + "\n127.0.0.1 a b\n0.0.0.0 c\n" + kEnd + "\n");
  int calls = 0;
  hosts.OnProgress = [&](int, int count) {
    ++calls;
    EXPECT_EQ(count, 3);
  };
  hosts.RemoveBlockEntries();
  // There is one progress call per block line, comment included, and each call gives the same
  // total of 3.
  EXPECT_EQ(calls, 3);
  // The comment goes with the entries, and the mapping outside the block stays.
  EXPECT_EQ(hosts.Lines(), (Lines{"10.0.0.1 x", kStart, kEnd}));
  EXPECT_EQ(joined(hosts.AllHosts()), "x=10.0.0.1;");
}

TEST(HostsFile, FoundWhereTheInstallationKeepsIt) {
  struct Case {
    const char* name;
    std::optional<std::string> dataBasePath;
    std::vector<std::string> files;
    const char* expected;
  };
  // From these cases: a DataBasePath folder is used when it holds a hosts file. If it does not,
  // the drivers folder wins when it holds one, then Windows\hosts. With no file anywhere, the
  // DataBasePath folder is used when it is set, otherwise the drivers folder.
  const Case cases[] = {
      {"drivers folder", std::nullopt, {"Windows/System32/drivers/etc/hosts"}, kSystemHosts},
      {"Windows folder", std::nullopt, {"Windows/hosts"}, "C:\\Windows\\hosts"},
      {"none yet", std::nullopt, {}, kSystemHosts},
      {"data base path with a variable", "%SystemRoot%\\System32\\drivers\\etc",
       {"Windows/System32/drivers/etc/hosts"}, kSystemHosts},
      {"data base path elsewhere", "%SystemDrive%\\Net", {"Net/hosts", "Windows/System32/drivers/etc/hosts"},
       "C:\\Net\\hosts"},
      {"data base path without a file, drivers folder with one", "%SystemRoot%\\Missing",
       {"Windows/System32/drivers/etc/hosts"}, kSystemHosts},
      {"nothing anywhere", "%SystemRoot%\\Missing", {}, "C:\\Windows\\Missing\\hosts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> files;
    // Each file maps one host named after its own path, so exactly one host is loaded from
    // whichever file is chosen, and none when no file exists.
    for (const std::string& file : c.files) files[file] = "10.0.0.1 " + file + "\r\n";
    const Installation installation(c.dataBasePath, files);
    EXPECT_EQ(FindHostsFile(installation.target()), c.expected);
    const THostsFile hosts(installation.target());
    EXPECT_EQ(hosts.FileName(), c.expected);
    EXPECT_EQ(hosts.AllHosts().size(), c.files.empty() ? 0u : 1u);
  }
}

TEST(HostsFile, SavedAtOnceGainsTheBlockAndKeepsABackupCopy) {
  const std::string original = "127.0.0.1 localhost\r\n";
  const Installation installation(std::nullopt, {{"Windows/System32/drivers/etc/hosts", original}});
  THostsFile hosts(installation.target());
  // Save(true) writes a dated backup of the old content. With the second argument left at its
  // default, the hosts file ends up read-only, as checked below.
  hosts.Save(true);
  EXPECT_EQ(readText(installation.etc() / "hosts"),
            original + "\r\n" + kStart + "\r\n" + kComment + "\r\n" + kEnd + "\r\n\r\n");
  EXPECT_NE(installation.files().info(kSystemHosts).value().attributes & platform::FILE_ATTRIBUTE_READONLY, 0u);

  std::vector<std::string> backups;
  for (const auto& entry : fs::directory_iterator(installation.etc()))
    if (entry.path().filename() != "hosts") backups.push_back(entry.path().filename().string());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(isBackupName(backups[0])) << backups[0];
  EXPECT_EQ(readText(installation.etc() / backups[0]), original);

  // Without a backup, and writable: the read-only attribute goes.
  fs::remove(installation.etc() / backups[0]);
  // The backup has just been removed, so finding only "hosts" in the folder shows that this save
  // wrote no new backup.
  hosts.Save(false, false);
  EXPECT_EQ(std::distance(fs::directory_iterator(installation.etc()), fs::directory_iterator()), 1);
  EXPECT_EQ(installation.files().info(kSystemHosts).value().attributes & platform::FILE_ATTRIBUTE_READONLY, 0u);
}

TEST(HostsFile, AMissingFileLoadsEmptyAndIsCreatedBySave) {
  const Installation installation(std::nullopt, {});
  THostsFile hosts(installation.target());
  // The missing file loads as empty text, so it gets the same repair as the "empty file" case.
  EXPECT_EQ(hosts.Lines(), (Lines{"", kStart, kComment, kEnd, ""}));
  hosts.InsertEntries({"127.0.0.1\tads.example"});
  hosts.Save(false);
  EXPECT_EQ(readText(installation.etc() / "hosts"),
            "\r\n" + kStart + "\r\n" + kComment + "\r\n127.0.0.1\tads.example\r\n" + kEnd + "\r\n\r\n");
}

// Makes a folder refuse new entries, even to root (immutable flag), for as
// long as it lives.
class FrozenFolder {
 public:
  explicit FrozenFolder(const fs::path& folder) : folder_(folder) {
    // The immutable flag is tried first because removing the write permission does not stop root.
    // When chattr fails or is unavailable, the code falls back to taking away the owner's write
    // permission.
    frozen_ = kv::test::runCommand("chattr +i '" + folder.string() + "' 2>/dev/null").status == 0;
    if (!frozen_) fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
  }
  ~FrozenFolder() {
    // The destructor restores whatever the constructor changed, so the temporary folder can be
    // deleted afterwards.
    if (frozen_) (void)kv::test::runCommand("chattr -i '" + folder_.string() + "'");
    else fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
  }
  // Whether creating a file in the folder really fails here.
  bool holds() const {
    const fs::path probe = folder_ / "probe";
    // Some file systems or users ignore both measures. The probe shows whether a new file is
    // really refused.
    const bool created = std::ofstream(probe).good();
    fs::remove(probe);
    return !created;
  }

 private:
  fs::path folder_;
  bool frozen_ = false;
};

TEST(HostsFile, AFailedSaveNamesTheFileAndLeavesItAsItWas) {
  const std::string original = "10.0.0.1 x\r\n";
  const Installation installation(std::nullopt, {{"Windows/System32/drivers/etc/hosts", original}});
  const auto files = installation.files();
  // Read-only and hidden are set beforehand. A failed save must leave both set and must not add
  // the system attribute; the mask below also covers SYSTEM.
  constexpr std::uint32_t kKept = platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_HIDDEN;
  ASSERT_TRUE(files.setAttributes(kSystemHosts, kKept).ok());
  THostsFile hosts(installation.target());
  hosts.InsertEntries({"127.0.0.1 ads.example"});
  {
    const FrozenFolder frozen(installation.etc());
    // Without a folder that really refuses writes, the save cannot be made to fail here, so the
    // test is skipped.
    if (!frozen.holds()) GTEST_SKIP() << "this file system lets every write through";
    try {
      hosts.Save(false);
      ADD_FAILURE() << "the save went through";
    } catch (const std::runtime_error& error) {
      // The error must name the hosts file by its Windows path.
      EXPECT_NE(std::string(error.what()).find(kSystemHosts), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(readText(installation.etc() / "hosts"), original);
  // Masking with SYSTEM as well checks that no attribute was added or removed by the failed save.
  EXPECT_EQ(files.info(kSystemHosts).value().attributes & (kKept | platform::FILE_ATTRIBUTE_SYSTEM), kKept);
}

TEST(HostsFile, AFileThatCannotBeReadIsNotTakenForAnEmptyOne) {
  // The file "hosts/inside" makes "hosts" in the DataBasePath folder a directory. It exists but
  // cannot be read as a file.
  const Installation installation("%SystemRoot%\\Folder", {{"Windows/Folder/hosts/inside", ""}});
  // Loading throws rather than treating the unreadable path as an empty hosts file. A model built
  // without a target also refuses to save.
  EXPECT_THROW(THostsFile{installation.target()}, std::runtime_error);
  EXPECT_THROW(THostsFile().Save(false), std::runtime_error);
}


// A hosts file an infection made hostile: a FIFO in its place, or the file
// or its folder a link out of the installation. Loading names the file and
// the reason instead of waiting on the FIFO or reading what lies outside.
TEST(HostsFile, HostileFileIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& etc, const fs::path& outside)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"fifo", [](const fs::path& etc, const fs::path&) { ASSERT_EQ(::mkfifo((etc / "hosts").c_str(), 0644), 0); },
       "not a regular file"},
      {"file link",
       [](const fs::path& etc, const fs::path& outside) { fs::create_symlink(outside / "etc" / "hosts", etc / "hosts"); },
       "a link, which is never followed"},
      {"folder link",
       [](const fs::path& etc, const fs::path& outside) {
         // The etc folder is still empty here, since no files were given, so it can be removed and
         // replaced by a link to the outside folder.
         fs::remove(etc);
         fs::create_directory_symlink(outside / "etc", etc);
       },
       "C:\\Windows\\System32\\drivers\\etc is a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Installation installation(std::nullopt, {});
    const kv::test::TempDir outside;
    writeText(outside.path() / "etc" / "hosts", "10.6.6.6 bank.example\r\n");
    c.make(installation.etc(), outside.path());
    // The outside tree is snapshotted after setup, so any change made by the load attempt shows up
    // in the comparison below.
    const kv::test::TreeSnapshot before = kv::test::snapshotTree(outside.path());
    try {
      const THostsFile hosts(installation.target());
      ADD_FAILURE() << "loaded " << hosts.AllHosts().size() << " hosts";
    } catch (const std::runtime_error& error) {
      const std::string message = error.what();
      // The message must name the file by its Windows path and include the reason given for the
      // case.
      EXPECT_NE(message.find(kSystemHosts), std::string::npos) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    EXPECT_EQ(kv::test::treeChanges(before, kv::test::snapshotTree(outside.path())), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kv::platform
