// The Winsock list over catalogue entries written into a generated
// installation: a packed catalogue item of each catalogue of a 64-bit
// target, and a name-space provider, with their report lines.
#include "tools/winsock_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "tools_installation.h"

namespace kv::tools {
namespace {

using platform::RegRoot;

// The 32-bit protocol catalogue. Adding "64" to it, as the second write does, gives the 64-bit
// one.
const std::string kProtocols = std::string(kWinsockParameters) + "\\Protocol_Catalog9\\Catalog_Entries";

// The provider file (ANSI, MAX_PATH bytes) and WSAPROTOCOL_INFOW with its
// provider GUID at 20 and its protocol name at 116.
std::vector<std::uint8_t> packedItem(const std::string& path, const std::vector<std::uint8_t>& guid,
                                     const std::string& name) {
  // 260 path bytes followed by 628 of WSAPROTOCOL_INFOW, all zeroed so that the path and the name
  // each end at a zero. The path must fit in 260 bytes.
  std::vector<std::uint8_t> item(260 + 628, 0);
  std::memcpy(item.data(), path.data(), path.size());
  // The GUID starts at byte 280, that is 260 + 20.
  std::copy(guid.begin(), guid.end(), item.begin() + 260 + 20);
  const auto wide = platform::utf8ToUtf16LeBytes(name);
  // The UTF-16 name starts at byte 376, that is 260 + 116.
  std::copy(wide.begin(), wide.end(), item.begin() + 260 + 116);
  return item;
}

// The provider GUID shared by both protocol items. GUIDString is expected to be its braced text
// form.
const std::vector<std::uint8_t> kGuid = {0xA0, 0x1A, 0x0F, 0xE7, 0x8B, 0xAB, 0xCF, 0x11,
                                         0x8C, 0xA3, 0x00, 0x80, 0x5F, 0x48, 0xA1, 0x92};

TEST(WinsockList, ReadsBothPackedCataloguesAndTheNameSpaceProvidersWithTheirReportLines) {
  test::ToolsInstallation installation("startuplist");
  platform::Registry& registry = installation.target().registry();
  registry.setValue(RegRoot::LocalMachine, kProtocols + "\\000000000001",
                    {"PackedCatalogItem", platform::REG_BINARY_T,
                     packedItem("%SystemRoot%\\system32\\evil.dll", kGuid, "Evil TCP")});
  registry.setValue(RegRoot::LocalMachine, kProtocols + "64\\000000000001",
                    {"PackedCatalogItem", platform::REG_BINARY_T,
                     packedItem("%SystemRoot%\\system32\\mswsock.dll", kGuid, "MSAFD Tcpip [TCP/IP]")});
  // Too short to hold the protocol information: left out.
  registry.setValue(RegRoot::LocalMachine, kProtocols + "\\000000000002",
                    {"PackedCatalogItem", platform::REG_BINARY_T, std::vector<std::uint8_t>(300, 'x')});
  const std::string nameSpace = std::string(kWinsockParameters) + "\\NameSpace_Catalog5\\Catalog_Entries\\000000000001";
  registry.setValue(RegRoot::LocalMachine, nameSpace,
                    {"LibraryPath", platform::REG_EXPAND_SZ_T, platform::regStringData("%SystemRoot%\\System32\\winrnr.dll")});
  registry.setValue(RegRoot::LocalMachine, nameSpace,
                    {"DisplayString", platform::REG_SZ_T, platform::regStringData("NTDS")});

  TLSPList list(installation.files(), nullptr);
  // Three entries: one protocol from each catalogue plus the name-space provider. The 300-byte
  // item holds the path but not the 628 bytes after it, so it is dropped.
  ASSERT_EQ(list.Refresh(), 3u);
  EXPECT_EQ(list[0].Description, "Evil TCP");
  EXPECT_EQ(list[0].GUIDString, "{E70F1AA0-AB8B-11CF-8CA3-00805F48A192}");
  EXPECT_FALSE(list[0].Catalog64);
  EXPECT_TRUE(list[1].Catalog64);
  // Each catalogue's item is numbered 0, as the report lines below also show.
  EXPECT_EQ(list[1].IntID, 0);
  EXPECT_EQ(list[2].DriverType, TDriverType::dtNSProvider);
  // CompleteFilename expands %SystemRoot% to C:\Windows and keeps the stored case of the rest of
  // the path.
  EXPECT_EQ(list[2].CompleteFilename(installation.files()), "C:\\Windows\\System32\\winrnr.dll");
  EXPECT_EQ(list[0].CompleteFilename(installation.files()), "C:\\Windows\\system32\\evil.dll");

  // The report keeps each stored path unexpanded and marks only the 64-bit catalogue. The
  // name-space provider's GUID line is empty because no GUID was written for it.
  EXPECT_EQ(list.ReportLines(installation.files(), false, false),
            (std::vector<std::string>{"Protocol  0: Evil TCP", "        GUID: {E70F1AA0-AB8B-11CF-8CA3-00805F48A192}",
                                      "    Filename: %SystemRoot%\\system32\\evil.dll", "",
                                      "Protocol  0 (64-bit): MSAFD Tcpip [TCP/IP]",
                                      "        GUID: {E70F1AA0-AB8B-11CF-8CA3-00805F48A192}",
                                      "    Filename: %SystemRoot%\\system32\\mswsock.dll", "",
                                      "Namespace Provider  0: NTDS", "        GUID: ",
                                      "    Filename: %SystemRoot%\\System32\\winrnr.dll", ""}));
  // A snapshot line holds the GUID and the quoted description of the first item.
  EXPECT_EQ(list.SnapshotLines().front(), "{E70F1AA0-AB8B-11CF-8CA3-00805F48A192},\"Evil TCP\"");
}

}  // namespace
}  // namespace kv::tools
