// Internet Explorer's start and search pages: registry values named by a
// page list, read per user and per registry view, and reset to a blank
// page. A value under HKEY_CURRENT_USER belongs to the profile's own user
// and is read and written in that user's hive, whoever plays the current
// user; values under other roots are read and written in the view they
// were found in.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browsers/browser_types.h"
#include "browsers/store_validation.h"
#include "platform/registry.h"

namespace kv::browsers {

// The page a reset value gets.
inline constexpr std::string_view kBlankPage = "about:blank";

// Where the value of a page item lives: for HKEY_CURRENT_USER the key under
// the profile's user ("HKU\<SID>\"); otherwise the item's root and view.
struct IePageValue {
  platform::RegRoot root = platform::RegRoot::Users;
  std::string key;
  std::string name;  // empty for the default value
  platform::RegView view = platform::RegView::Default;
};
// nullopt when the profile names no user key ("HKU\<SID>\").
std::optional<IePageValue> iePageValue(const TBrowserProfile& profile, const TCacheItem& item);

// One item per non-empty string value of the page list (lines "0|ROOT\key
// path\value name", "@" naming the default value): Name the value name
// (empty for the default value), Path the key, Content the data, Plaintext
// the registry location of the line, Tag the root, AccessBits the view (32
// or 64; 0 for a user's value, which has one view). Lines with no known
// root are passed over.
std::vector<TCacheItem> readIePages(const platform::Registry& registry, const TBrowserProfile& profile,
                                    const std::vector<std::string>& pageList);

// Called before a page value changes; returns why it could not be backed
// up, empty when it was.
using BeforePageChange = std::function<std::string(const TBrowserProfile&, const IePageValue&)>;

// Asks `decide` about every page item of the profile; a marked item's value
// is set to about:blank in the registry and in the item. An item whose
// backup or write fails stays and is added to `faults`. The changes are
// kept in memory: the caller flushes the registry.
void resetIePages(platform::Registry& registry, TBrowserProfile& profile, const TOnValidateCacheEntry& decide,
                  const BeforePageChange& beforeChange, std::vector<std::string>& faults);

}  // namespace kv::browsers
