/*
 * Builds scan results from the browser profiles that the browser manager finds on the target. Both
 * checks walk the profiles and their stores and poll stopRequested as they go. Each result is
 * started by addProfileResult, filled in, and handed to scan.offer. The tracking check matches
 * each item's host and path against the lines of its store's tracking list, while the usage check
 * turns a whole store into one result.
 */
#include "scan/browser_checks.h"

#include <algorithm>

#include "browsers/browser_manager.h"
#include "platform/text_codec.h"
#include "rules/usage_tags.h"

namespace kv::scan {
namespace {

using browsers::TBrowserProfile;
using browsers::TCacheItem;
using browsers::TCacheType;

// A store a check looks at, the fix type of its results and the text that
// names them (a usage tag for tracking results, a label for usage tracks).
struct CheckedStore {
  TCacheType store;
  TTarvexFixType fixType;
  const char* text;
};

// Cookies are matched against the cookie list and bookmarks against the bookmark list, in that
// order, and each pass goes over every profile.
constexpr CheckedStore kTrackingPasses[] = {
    {browsers::ctCookies, ftCacheCookie, "<$BROWSER_TRACKINGCOOKIE>"},
    {browsers::ctBookmarks, ftCacheBookmark, "<$BROWSER_BOOKMARK>"},
};

// The stores offered as usage tracks; exclusions are applied only to the cookie row.
constexpr CheckedStore kUsageStores[] = {
    {browsers::ctCookies, ftTracksCookies, "Cookie"},
    {browsers::ctCache, ftTracksCache, "Cache"},
    {browsers::ctHistory, ftTracksHistory, "History"},
};

bool isUnchecked(const ScanContext& scan, std::string_view product) {
  // Case-insensitive, so a product listed in any case leaves its results unchecked.
  return std::any_of(scan.uncheckedProducts.begin(), scan.uncheckedProducts.end(),
                     [&](const std::string& listed) { return platform::equalsNoCase(listed, product); });
}

// The fields every browser result has: where the profile is.
TMyScanResult& addProfileResult(ScanContext& scan, const TBrowserProfile& profile) {
  // Adds the result to the scan's results and returns it, so the caller can finish it before
  // offering it.
  TMyScanResult& result = scan.results.Add();
  result.param = profile.ProfileCaption(true);
  result.FKey = std::string(profile.BrowserName());
  result.FPath = profile.ProfileName;
  result.FFilename = profile.ProfileLocation;
  result.FFileset = kBrowserFileset;
  result.checkable = true;
  return result;
}

}  // namespace

std::string browserItemKey(const TBrowserProfile& profile, const TCacheItem& item, TCacheType store) {
  return profile.ProfileCaption(true) + profile.ItemCaption(item, store);
}

// Plain concatenation with no separator, so an exclusion must be written the same way.
std::string cookieExclusionName(const TCacheItem& cookie) { return cookie.Host + cookie.Path + cookie.Name; }

bool isExcludedCookie(const std::vector<std::string>& exclusions, const TCacheItem& cookie) {
  const auto name = cookieExclusionName(cookie);
  return std::any_of(exclusions.begin(), exclusions.end(),
                     [&](const std::string& excluded) { return platform::equalsNoCase(excluded, name); });
}

void runTrackingCheck(ScanContext& scan, const browsers::TrackingLists& lists, const BrowserCheckCalls& calls) {
  calls.status("Preparing browser check...");
  const browsers::TBrowserManager manager(scan.target);
  for (const auto& pass : kTrackingPasses) {
    const auto& list = lists.list(pass.store);
    // Translated once per pass; the same display text is used in the log line and in each result's
    // usage.
    const auto usageTag = rules::usageText(pass.text);
    for (const auto& profile : manager.FProfiles()) {
      if (calls.stopRequested()) return;
      const std::string where = std::string(profile.BrowserName()) + " - " + profile.ProfileName;
      calls.status("Checking " + where + "...");
      calls.message(where + " - " + usageTag);
      for (const auto& item : profile.StoreItems[pass.store].items()) {
        // Host and path are joined with nothing between them before matching.
        const auto text = item.Host + item.Path;
        for (const auto& line : list) {
          if (!browsers::matchesTrackingLine(text, line)) continue;
          // One result per matching line, so an item named by two lines is offered twice.
          TMyScanResult& result = addProfileResult(scan, profile);
          result.FProduct = std::string(browsers::trackingProduct(line));
          result.FMainType = mtTarvex;
          result.FFixType = pass.fixType;
          result.FUsage = usageTag + " (" + std::string(profile.BrowserName()) + ": " + profile.ProfileName + ")";
          result.FValue = profile.ItemCaption(item, pass.store);
          result.FFullKey = browserItemKey(profile, item, pass.store);
          result.FChecked = !isUnchecked(scan, result.FProduct);
          scan.offer(result);
        }
      }
    }
  }
}

void runUsageTrackCheck(ScanContext& scan, const std::vector<std::string>& cookieExclusions,
                        const BrowserCheckCalls& calls) {
  const browsers::TBrowserManager manager(scan.target);
  for (const auto& profile : manager.FProfiles()) {
    for (const auto& store : kUsageStores) {
      if (calls.stopRequested()) return;
      const auto& items = profile.StoreItems[store.store].items();
      if (items.empty()) continue;
      std::size_t excluded = 0;
      if (store.store == browsers::ctCookies) {
        excluded = static_cast<std::size_t>(std::count_if(
            items.begin(), items.end(), [&](const TCacheItem& item) { return isExcludedCookie(cookieExclusions, item); }));
      }
      // Only a cookie store can reach this, since excluded stays 0 for the other stores and empty
      // stores were skipped above.
      if (excluded == items.size()) continue;
      calls.message(std::string(profile.BrowserName()) + " - " + profile.ProfileName + " - " + store.text);
      TMyScanResult& result = addProfileResult(scan, profile);
      result.FProduct = store.text;
      result.FMainType = mtUsageTracking;
      result.FFixType = store.fixType;
      // The count leaves out excluded cookies: 10 cookies with 3 excluded show "Cookie (7)".
      result.FUsage = std::string(store.text) + " (" + std::to_string(items.size() - excluded) + ")";
      result.FValue = store.text;
      result.FFullKey = profile.ProfileCaption(true) + store.text;
      // Usage tracks always arrive unchecked, unlike tracking results.
      result.FChecked = false;
      scan.offer(result);
    }
  }
}

}  // namespace kv::scan
