// The two scan checks over every browser profile of every user: the
// tracking check (cookies and bookmarks named by the tracking lists, one
// result per matching list line) and the usage-track check (each profile's
// cookies, cache and history offered whole, with their item counts).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "browsers/browser_types.h"
#include "browsers/tracking_lists.h"
#include "scan/scan_context.h"

namespace kv::scan {

inline constexpr const char* kBrowserFileset = "Browser";

struct BrowserCheckCalls {
  std::function<void(const std::string&)> status;
  // A line for the check log, naming what is being checked.
  std::function<void(const std::string&)> message;
  std::function<bool()> stopRequested;
};

// Every tracking cookie and bad bookmark of every profile; results arrive
// checked unless their product is one of the scan's unchecked products.
void runTrackingCheck(ScanContext& scan, const browsers::TrackingLists& lists, const BrowserCheckCalls& calls);

// One usage-track result per profile and non-empty store (cookies, cache,
// history); cookies named in `cookieExclusions` (Host + Path + Name,
// without regard to case) are not counted, and a store of nothing but
// excluded cookies gives no result.
void runUsageTrackCheck(ScanContext& scan, const std::vector<std::string>& cookieExclusions,
                        const BrowserCheckCalls& calls);

// The fix key of a browser item: the profile's caption with its version
// followed by the item's caption.
std::string browserItemKey(const browsers::TBrowserProfile& profile, const browsers::TCacheItem& item,
                           browsers::TCacheType store);

// Host + Path + Name: how a cookie is named in the cookie exclusions.
std::string cookieExclusionName(const browsers::TCacheItem& cookie);
bool isExcludedCookie(const std::vector<std::string>& exclusions, const browsers::TCacheItem& cookie);

}  // namespace kv::scan
