// The hosts-file tool over a copy of an installation with a hosts file: what
// each action leaves in the file's bytes, the copies it keeps beside it, and
// that the host's own hosts file stays as it was.
#include "tools/hosts_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/hosts_file.h"
#include "rules/list_file.h"
#include "rules/text_lines.h"
#include "support/temp_dir.h"
#include "tools_installation.h"

namespace kv::tools {
namespace {

namespace fs = std::filesystem;
using test::ToolsInstallation;

// The hosts file as the "immunize" installation ships it; tests that change nothing compare
// against it.
const std::string kOld = "127.0.0.1       localhost\r\n10.1.1.1 ads.example.com\r\n";
// Marker lines around the added block, with the file's CRLF line ends.
const std::string kStart = "# Start of entries inserted by Tarvex - Kolvane\r\n";
const std::string kEnd = "# End of entries inserted by Tarvex - Kolvane\r\n";
const std::string kComment = std::string(platform::kHostsBlockComment) + "\r\n";
constexpr const char* kHostsPath = "C:\\Windows\\System32\\drivers\\etc\\hosts";

// Reads raw bytes so line ends and tabs are compared exactly.
std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives one "host=address" text per entry, in the tool's order.
std::vector<std::string> entryTexts(const HostsTool& tool) {
  std::vector<std::string> out;
  for (const auto& e : tool.Entries()) out.push_back(e.host + "=" + e.address);
  return out;
}

class HostsToolTest : public ::testing::Test {
 protected:
  HostsToolTest() : inst_("immunize"), hostHosts_(readBytes("/etc/hosts")) {
    fs::create_directories(includes());
    std::ofstream(includes() / "Domains.tvs", std::ios::binary)
        << rules::encodeListFile(rules::joinTextLines({"a.test=P1", ".a.test=P1", "b.test=P2", "10.0.0.9=P1",
                                                       "{undo}old.test=P3", "ads.example.com=P4"}));
  }
  ~HostsToolTest() override { EXPECT_EQ(readBytes("/etc/hosts"), hostHosts_) << "the host's hosts file changed"; }

  fs::path includes() const { return dir_.path() / "Includes"; }
  fs::path hosts() const { return inst_.drive() / "Windows" / "System32" / "drivers" / "etc" / "hosts"; }
  HostsTool tool(bool lockRestored = false) {
    // Only the restore test passes true; there the restored file ends up read-only.
    return HostsTool(inst_.target(), {includes(), false, lockRestored});
  }
  // Reads attributes through the target's drive mapping using the Windows path. A failed read
  // records a failure and returns 0.
  std::uint32_t attributes() {
    const auto info = platform::FileOps(inst_.target().drives()).info(kHostsPath);
    EXPECT_TRUE(info) << info.error().message();
    return info ? info.value().attributes : 0;
  }
  // Lists everything in the hosts folder except hosts itself, sorted so tests can index it.
  std::vector<std::string> backupNames() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(hosts().parent_path())) {
      const std::string name = e.path().filename().string();
      if (name != "hosts") out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  kv::test::TempDir dir_;
  ToolsInstallation inst_;
  std::string hostHosts_;
};

TEST_F(HostsToolTest, ListsTheTargetsEntriesAndNotCommentWords) {
  // Comment lines, text after '#' (even with no space before it), blank lines and leading
  // whitespace give no entries; a tab separates fields like a space.
  writeBytes(hosts(), "# 1.2.3.4 commented.test\r\n127.0.0.1 localhost loopback # not.a.host either\r\n"
                      "  10.0.0.1\tfar.test#tail.test\r\n\r\n");
  const HostsTool t = tool();
  EXPECT_EQ(t.FileName(), kHostsPath);
  EXPECT_EQ(entryTexts(t), (std::vector<std::string>{"localhost=127.0.0.1", "loopback=127.0.0.1",
                                                      "far.test=10.0.0.1"}));
}

TEST_F(HostsToolTest, AddsTheBlockListOnceAndRemovesItAgain) {
  const HostsTool t = tool();
  ASSERT_TRUE(t.HasBlockList());
  // ads.example.com is mapped already; the address and the undo entry are no hosts to add.
  EXPECT_EQ(t.AddBlockList(), 2u);
  const std::string added = "127.0.0.1       localhost\r\n10.1.1.1 ads.example.com\r\n\r\n" + kStart + kComment +
                            "127.0.0.1\ta.test\r\n127.0.0.1\tb.test\r\n" + kEnd + "\r\n";
  EXPECT_EQ(readBytes(hosts()), added);
  // Adding leaves the file read-only.
  EXPECT_NE(attributes() & platform::FILE_ATTRIBUTE_READONLY, 0u);

  // A second add finds every host already present and writes nothing.
  EXPECT_EQ(t.AddBlockList(), 0u);
  EXPECT_EQ(readBytes(hosts()), added);

  // Removing takes out the marked block but keeps the lines that were there before, and the file
  // stays read-only.
  t.RemoveBlockList();
  const std::string text = readBytes(hosts());
  EXPECT_EQ(text.find("a.test"), std::string::npos) << text;
  EXPECT_NE(text.find("10.1.1.1 ads.example.com\r\n"), std::string::npos) << text;
  EXPECT_NE(attributes() & platform::FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(HostsToolTest, WithoutTheListFileNothingIsAdded) {
  // With no list file, the file's bytes stay exactly kOld.
  fs::remove(includes() / "Domains.tvs");
  const HostsTool t = tool();
  EXPECT_FALSE(t.HasBlockList());
  EXPECT_EQ(t.AddBlockList(), 0u);
  EXPECT_EQ(readBytes(hosts()), kOld);
}

TEST_F(HostsToolTest, RemovingHostsKeepsAStampedCopyFirst) {
  const HostsTool t = tool();
  // Host names match regardless of case. The returned path names the copy made before the change.
  const std::string copy = t.RemoveHosts({"ADS.example.com"});
  const std::string text = readBytes(hosts());
  // The remaining line is rewritten with a tab after the address.
  EXPECT_TRUE(text.starts_with("127.0.0.1\tlocalhost\r\n")) << text;
  EXPECT_EQ(text.find("ads.example.com"), std::string::npos) << text;
  const auto names = backupNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(copy, "C:\\Windows\\System32\\drivers\\etc\\" + names[0]);
  // The copy's name is "hosts.", a date-time stamp and ".backup"; only its length is checked
  // against the pattern.
  EXPECT_EQ(names[0].size(), std::string("hosts.yyyymmdd-hhnnss.backup").size()) << names[0];
  EXPECT_EQ(readBytes(hosts().parent_path() / names[0]), kOld);
  ASSERT_EQ(t.Backups().size(), 1u);
  EXPECT_EQ(t.Backups()[0].path, copy);
}

TEST_F(HostsToolTest, RestoreKeepsTheCurrentFileAndRemovesTheCopy) {
  const std::string earlier = "127.0.0.1 earlier.test\r\n";
  // A file named like a copy but with another ending is not listed as one.
  writeBytes(hosts().parent_path() / "hosts.20090310-120000.backup", earlier);
  writeBytes(hosts().parent_path() / "hosts.notes.txt", "not a copy");
  const HostsTool t = tool(true);
  const auto copies = t.Backups();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].path, "C:\\Windows\\System32\\drivers\\etc\\hosts.20090310-120000.backup");
  EXPECT_EQ(copies[0].caption, HostsBackupCaption("20090310-120000"));
  // The caption is the formatted stamp, not the raw one.
  EXPECT_NE(copies[0].caption, "20090310-120000");

  // Restoring replaces hosts with the copy's bytes, saves the replaced file as a new copy and
  // deletes the restored copy. One copy therefore remains, holding the old contents.
  const std::string kept = t.Restore(copies[0].path);
  EXPECT_EQ(readBytes(hosts()), earlier);
  EXPECT_NE(attributes() & platform::FILE_ATTRIBUTE_READONLY, 0u);
  ASSERT_FALSE(kept.empty());
  const auto after = t.Backups();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].path, kept);
  EXPECT_EQ(readBytes(hosts().parent_path() / kept.substr(kept.rfind('\\') + 1)), kOld);
}

TEST_F(HostsToolTest, RestoreTakesOnlyCopiesBesideTheFile) {
  writeBytes(inst_.drive() / "hosts.20090310-120000.backup", "127.0.0.1 elsewhere.test\r\n");
  const HostsTool t = tool();
  // A copy outside the hosts folder, the hosts file itself and a host path are all rejected with
  // an exception, and hosts keeps its bytes.
  for (const char* path : {"C:\\hosts.20090310-120000.backup", "C:\\Windows\\System32\\drivers\\etc\\hosts",
                           "/etc/hosts"})
    EXPECT_THROW(t.Restore(path), std::runtime_error) << path;
  EXPECT_EQ(readBytes(hosts()), kOld);
}

TEST(HostsBackupCaption, OnlyAValidMomentIsFormatted) {
  // Month 13, 30 February, hour 24 with minute 60, a non-digit, an underscore separator and a
  // short stamp are all returned unchanged.
  for (const char* stamp : {"20091310-120000", "20090230-120000", "20090310-246000", "2009031x-120000",
                            "20090310_120000", "2009"})
    EXPECT_EQ(HostsBackupCaption(stamp), stamp);
  // A valid stamp followed by "-2" is still formatted.
  EXPECT_NE(HostsBackupCaption("20090310-120000-2"), "20090310-120000-2");
}

}  // namespace
}  // namespace kv::tools
