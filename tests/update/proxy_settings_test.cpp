/*
 * Checks how proxy settings become an address string and back, and how they are kept on disk.
 * parseProxyAddress and formatProxyAddress are tested as the two directions of one mapping.
 * saveProxySettings and loadProxySettings are tested as a round trip through kProxyFile in a data
 * folder.
 */
#include "update/proxy_settings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kv::update {
namespace {

TEST(ProxySettingsTest, AddressesSplitAtTheLastAtSignAndTheFirstColons) {
  struct Case {
    const char* address;
    ProxySettings proxy;
  };
  const Case cases[] = {
      // A password may hold ":" and "@" never ends the server part early.
      {"u:p:q@h:3128", {"h", "3128", "u", "p:q", true}},
      {"a@b:pw@proxy.example:8000", {"proxy.example", "8000", "a@b", "pw", true}},
      {"h", {"h", "80", "", "", false}},
      {"h:", {"h", "", "", "", false}},
      {"", {"", "80", "", "", false}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseProxyAddress(c.address), c.proxy) << c.address;
}

// An empty host yields an empty address whatever else is set, and an empty port is written as
// 8080.
TEST(ProxySettingsTest, ClearedHostMeansNoProxy) {
  EXPECT_EQ(formatProxyAddress({"", "8080", "u", "p", true}), "");
  EXPECT_EQ(formatProxyAddress({"h", "", "", "", false}), "h:8080");
  EXPECT_EQ(formatProxyAddress({"h", "3128", "u", "p:q", true}), "u:p:q@h:3128");
  // Without the login box the credentials are not part of the address.
  EXPECT_EQ(formatProxyAddress({"h", "3128", "u", "p", false}), "h:3128");
}

TEST(ProxySettingsTest, StoredInAPrivateFileThatAClearedHostRemoves) {
  test::TempDir dir;
  const ProxySettings proxy{"proxy.example", "3128", "u", "p:q", true};
  saveProxySettings(dir.path(), proxy);
  struct stat status {};
  ASSERT_EQ(::stat((dir.path() / kProxyFile).c_str(), &status), 0);
  // The 0777 mask drops the file-type bits, so only the permission bits are compared and only
  // owner read and write may remain.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(loadProxySettings(dir.path()), proxy);

  // Saving default settings deletes the file rather than writing an empty one.
  saveProxySettings(dir.path(), {});
  EXPECT_FALSE(std::filesystem::exists(dir.path() / kProxyFile));
  EXPECT_FALSE(loadProxySettings(dir.path()).enabled());
}

}  // namespace
}  // namespace kv::update
