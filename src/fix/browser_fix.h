// The browser step of a fix: after the per-result fixes, which pass browser
// results over, the browsers are found again and the checked cookies,
// bookmarks and usage-track stores are removed through each profile's
// stores. A tracking result names its item by its fix key; a usage-track
// result names a whole store of one profile.
#pragma once

#include <string>
#include <vector>

#include "browsers/store_validation.h"
#include "platform/windows_target.h"
#include "scan/scan_results_list.h"

namespace kv::fix {

struct BrowserFixSetup {
  // Cookies a wiped cookie store keeps (Host + Path + Name).
  std::vector<std::string> cookieExclusions;
  // Backs up each store file before it changes.
  browsers::BeforeStoreChange backup;
};

// Takes every checked browser result of `results`: each is unchecked and
// made uncheckable; a usage track is done, a tracking result is done when
// its item is found and removed (one that is not found stays with status
// none). When a store cannot be changed, its results fail and stay checked.
// Returns what could not be done, naming profile and store.
std::vector<std::string> fixBrowserResults(const platform::WindowsTarget& target, scan::TMyScanResultsList& results,
                                           const BrowserFixSetup& setup);

}  // namespace kv::fix
