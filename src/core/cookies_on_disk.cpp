/*
 * Collects the cookie names from every browser profile of the target. The names are sorted in
 * case-folded order, and neighbours that are equal without regard to case are removed, so each
 * cookie appears once whatever its spelling.
 */
#include "core/cookies_on_disk.h"

#include <algorithm>

#include "browsers/browser_manager.h"
#include "platform/text_codec.h"
#include "scan/browser_checks.h"

namespace kv::core {

std::vector<std::string> cookiesOnDisk(const platform::WindowsTarget& target) {
  const browsers::TBrowserManager manager(target);
  std::vector<std::string> names;
  for (const auto& profile : manager.FProfiles()) {
    for (const auto& cookie : profile.StoreItems[browsers::ctCookies].items())
      names.push_back(scan::cookieExclusionName(cookie));
  }
  const auto folded = [](const std::string& a, const std::string& b) {
    return platform::foldCase(a) < platform::foldCase(b);
  };
  std::sort(names.begin(), names.end(), folded);
  // std::unique drops only adjacent repeats, which the case-folded sort has placed side by side;
  // the first spelling of each name is kept.
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) { return platform::equalsNoCase(a, b); }),
              names.end());
  return names;
}

}  // namespace kv::core
