// Any bytes as an Opera cookie file and as a cache index: a tree that reads
// completely must write back the very bytes it was read from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "browsers/opera_cache_index.h"
#include "browsers/opera_cookies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto cookies = kv::browsers::TO4CookieRoot::parse(bytes);
  if (cookies.complete()) {
    const auto written = cookies.serialize();
    if (!written || !std::equal(written->begin(), written->end(), bytes.begin(), bytes.end())) __builtin_trap();
  }
  std::size_t touched = 0;
  for (std::size_t i = 0; i < cookies.domainCount(); ++i) {
    auto& domain = cookies.domain(i);
    touched += domain.fullName().size() + domain.pathNames().size();
    for (const auto& ref : domain.cookies()) touched += ref.cookie->name().size() + ref.cookie->expires();
  }
  const auto cache = kv::browsers::TO4CacheRoot::parse(bytes);
  if (cache.complete()) {
    const auto written = cache.serialize();
    if (!written || !std::equal(written->begin(), written->end(), bytes.begin(), bytes.end())) __builtin_trap();
  }
  for (const auto& entry : cache.entries()) {
    touched += entry.url().size() + entry.fileName().size() + entry.relativeLinks().size() + entry.expires();
  }
  return touched == SIZE_MAX;
}
