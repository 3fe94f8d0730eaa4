/*
 * Exercises the Windows hosts-file immunizer on a test installation. It checks that listed hosts
 * are blocked inside the marked block, that mappings already in the file are kept or replaced, and
 * how backups and the read-only attribute are handled. It also checks the sorting of block lines.
 * The expected texts are built from the marker and comment constants below, with CRLF line ends.
 */
#include "immunize/hosts_immunizer.h"

#include <gtest/gtest.h>

#include "immunize_installation.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"

namespace kv::immunize {
namespace {

using test::countsText;
using test::ImmunizeInstallation;
using test::readBytes;

// The installation's starting hosts file, which the first test asserts. Its ads.example.com line
// points away from the local machine.
const std::string kOld = "127.0.0.1       localhost\r\n10.1.1.1 ads.example.com\r\n";
const std::string kStart = "# Start of entries inserted by Tarvex - Kolvane\r\n";
const std::string kEnd = "# End of entries inserted by Tarvex - Kolvane\r\n";
const std::string kComment = std::string(platform::kHostsBlockComment) + "\r\n";

// Reads the attributes through FileOps on the target's drives by the Windows path. On failure it
// records the error and returns 0, so the read-only checks then fail instead of reading an empty
// result.
std::uint32_t hostsAttributes(ImmunizeInstallation& inst) {
  const auto info = platform::FileOps(inst.target().drives()).info("C:\\Windows\\System32\\drivers\\etc\\hosts");
  EXPECT_TRUE(info) << info.error().message();
  return info ? info.value().attributes : 0;
}

// Collects every file in the hosts folder whose name has the form hosts.*.backup, whatever stands
// in the middle.
std::vector<std::filesystem::path> backupsBeside(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path())) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("hosts.") && name.ends_with(".backup")) out.push_back(e.path());
  }
  return out;
}

TEST(HostsImmunizer, BlocksListedHostsAndUndoLeavesTheMarkers) {
  ImmunizeInstallation inst;
  ASSERT_EQ(readBytes(inst.hosts()), kOld);
  TWindowsHostsImmunizer hosts(inst.target(), inst.settings());
  EXPECT_EQ(hosts.GetTargetCount(), 1);
  EXPECT_EQ(hosts.GetTargetName(0) + " " + hosts.GetTargetDetails(0), "Windows Global (Hosts)");
  hosts.AssignItems({"www.b.test=B", "a.test=A", "ads.example.com=Ads"}, {});

  ImmunizeCounts counts;
  hosts.Check(0, counts);
  // The hijacker's redirect of ads.example.com is no protection.
  EXPECT_EQ(countsText(counts), "3/0/3");
  EXPECT_EQ(hosts.UnprotectedItems().size(), 3u);

  hosts.Immunize(0, counts);
  EXPECT_EQ(countsText(counts), "0/3/3");
  EXPECT_EQ(hosts.LastFailure(), "");
  EXPECT_EQ(readBytes(inst.hosts()), "127.0.0.1       localhost\r\n\r\n" + kStart + kComment +
                                         "127.0.0.1\ta.test\r\n127.0.0.1\tads.example.com\r\n"
                                         "127.0.0.1\twww.b.test\r\n" +
                                         kEnd + "\r\n");
  // The file is left read-only after writing, and the single backup holds the text from before the
  // change.
  EXPECT_NE(hostsAttributes(inst) & platform::FILE_ATTRIBUTE_READONLY, 0u);
  const auto backups = backupsBeside(inst.hosts());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(readBytes(backups[0]), kOld);

  hosts.Check(0, counts);
  EXPECT_EQ(countsText(counts), "0/3/3");

  // Undo empties the block but keeps both markers and the read-only attribute.
  hosts.Undo(0, counts);
  EXPECT_EQ(countsText(counts), "3/0/3");
  EXPECT_EQ(readBytes(inst.hosts()), "127.0.0.1       localhost\r\n\r\n" + kStart + kEnd + "\r\n");
  EXPECT_NE(hostsAttributes(inst) & platform::FILE_ATTRIBUTE_READONLY, 0u);
}

TEST(HostsImmunizer, UserMappingsToLocalAddressesCountAndWithdrawnHostsGo) {
  ImmunizeInstallation inst;
  {
    platform::THostsFile file(inst.target());
    file.InsertEntries({"0.0.0.0\tmine.test", "127.0.0.1\told.test", "10.9.9.9\tboth.test"});
    file.Save(false, false);
  }
  ImmunizeSettings settings = inst.settings();
  settings.createHostsBackups = false;
  TWindowsHostsImmunizer hosts(inst.target(), settings);
  hosts.AssignItems({"mine.test=M", "new.test=N", "both.test=B"}, {"old.test=O"});
  ImmunizeCounts counts;
  hosts.Check(0, counts);
  EXPECT_EQ(countsText(counts), "2/1/3");
  hosts.Immunize(0, counts);
  EXPECT_EQ(countsText(counts), "0/3/3");
  const std::string text = readBytes(inst.hosts());
  EXPECT_NE(text.find("0.0.0.0\tmine.test\r\n127.0.0.1\tboth.test\r\n127.0.0.1\tnew.test\r\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("old.test"), std::string::npos) << text;
  EXPECT_EQ(text.find("10.9.9.9"), std::string::npos) << "the redirect is replaced: " << text;
  EXPECT_EQ(text.find("127.0.0.1\tmine.test"), std::string::npos) << "an existing local mapping stays the only one";
  EXPECT_TRUE(backupsBeside(inst.hosts()).empty());
}

TEST(HostsBlockLines, SortByHostWithoutLeadingWww) {
  EXPECT_EQ(hostsBlockLines({"www.c.test", "B.test", "a.test", "www.a.test"}, "0.0.0.0"),
            (std::vector<std::string>{"0.0.0.0\ta.test", "0.0.0.0\twww.a.test", "0.0.0.0\tB.test",
                                      "0.0.0.0\twww.c.test"}));
}

}  // namespace
}  // namespace kv::immunize
