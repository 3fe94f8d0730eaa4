#include <gtest/gtest.h>

#include <fstream>

#include "immunize/immunizer_entries.h"
#include "immunize_installation.h"

namespace kv::immunize {
namespace {

using platform::RegRoot;
using platform::RegValue;

// Windows 2000 rereads a large hosts file slowly: the hosts file is offered
// there only when asked for, when the DNS client is off, or when the file
// is large already.
TEST(HostsImmunizerAllowed, OnWindows2000OnlyWhenTheDnsClientCannotSuffer) {
  const struct {
    const char* version;
    std::uint32_t dnsStart;  // 2 automatic, 4 disabled
    int hostNames;
    bool forced;
    bool offered;
  } cases[] = {
      {"6.1", 2, 0, false, true},    {"5.0", 2, 300, false, false}, {"5.0", 2, 300, true, true},
      {"5.0", 4, 300, false, true},  {"5.0", 2, 501, false, true},  {"5.1", 2, 300, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " start " + std::to_string(c.dnsStart) + " hosts " +
                 std::to_string(c.hostNames) + (c.forced ? " forced" : ""));
    test::ImmunizeInstallation inst;
    auto& reg = inst.target().registry();
    reg.setValue(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                 RegValue{"CurrentVersion", platform::REG_SZ_T, platform::regStringData(c.version)});
    reg.setValue(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Dnscache",
                 RegValue{"Start", platform::REG_DWORD_T, platform::regDwordData(c.dnsStart)});
    reg.flush();
    std::ofstream hosts(inst.hosts(), std::ios::binary | std::ios::trunc);
    for (int i = 0; i < c.hostNames; ++i) hosts << "127.0.0.1 host" << i << ".test\r\n";
    hosts.close();
    inst.reopen();
    EXPECT_EQ(hostsImmunizerAllowed(inst.target(), c.forced), c.offered);
  }
}

}  // namespace
}  // namespace kv::immunize
