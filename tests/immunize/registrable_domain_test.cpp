/*
 * Checks zoneMapPath against a table: the registrable domain leads the path and any labels left of
 * it follow after one backslash, with two-label suffixes such as co.uk, org.uk, co.jp and ne.jp
 * kept whole.
 */
#include "immunize/registrable_domain.h"

#include <gtest/gtest.h>

namespace kv::immunize {
namespace {

TEST(ZoneMapPath, KeepsTheRegistrableDomainAndPutsTheRestBelowIt) {
  const struct {
    const char* domain;
    const char* path;
  } cases[] = {
      {"ads.tracker.example.com", "example.com\\ads.tracker"},
      {"example.com", "example.com"},
      {"com", "com"},
      {"news.bbc.co.uk", "bbc.co.uk\\news"},
      {"bbc.co.uk", "bbc.co.uk"},
      {"example.org.uk", "example.org.uk"},
      {"a.b.example.org.uk", "example.org.uk\\a.b"},
      {"x.y.co.jp", "y.co.jp\\x"},
      {"x.y.ne.jp", "y.ne.jp\\x"},
      // Only whole labels make a two-part suffix.
      {"www.disco.uk", "disco.uk\\www"},
  };
  for (const auto& c : cases) EXPECT_EQ(zoneMapPath(c.domain), c.path) << c.domain;
}

}  // namespace
}  // namespace kv::immunize
