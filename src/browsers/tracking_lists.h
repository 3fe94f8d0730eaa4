// The tracking-cookie and bad-site lists that come with the rule files:
// lines "pattern=product", the pattern a domain or part of one. Cookies are
// matched against "Includes\Cookies.tvs"; cache, bookmarks, history and
// pages against "Includes\Domains.tvs" followed by "Includes\DomainsAlpha.tvs".
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "browsers/browser_types.h"

namespace kv::browsers {

class TrackingLists {
 public:
  // Empties every list and reads the files of the program's "Includes"
  // folder that exist; a file that exists but cannot be read throws
  // std::runtime_error naming it.
  void refill(const std::filesystem::path& programFolder);

  const std::vector<std::string>& list(TCacheType store) const { return lists_[store]; }
  std::vector<std::string>& list(TCacheType store) { return lists_[store]; }

 private:
  std::array<std::vector<std::string>, kCacheTypeCount> lists_;
};

// The text before the first "=", empty for a line without one.
std::string_view trackingPattern(std::string_view line);
// The text after the first "=".
std::string_view trackingProduct(std::string_view line);

// Whether `text` (an item's Host + Path) is named by the line's pattern:
// the pattern occurs in it as a whole name, after a ".", "@" or "/", or is
// the host the text begins with; "alpha.test" names "sub.alpha.test/" and
// "alpha.test/" but not "myalpha.test/". Without regard to case; an empty
// pattern names nothing.
bool matchesTrackingLine(std::string_view text, std::string_view line);

}  // namespace kv::browsers
