/*
 * Gathers every checked browser result into per-store lists, either tracking items or whole-store
 * wipes, and then runs one store-validation pass for each profile and store. During a pass the
 * validation asks Marks.decide whether each item goes. decide marks a matched tracking result done
 * and remembers it in pending. When a pass reports faults, its pending results and the profile's
 * wipe result are failed again. All faults of all passes are returned.
 */
#include "fix/browser_fix.h"

#include <algorithm>
#include <array>

#include "browsers/browser_manager.h"
#include "platform/text_codec.h"
#include "scan/browser_checks.h"

namespace kv::fix {
namespace {

using browsers::TCacheType;

// The browser results the step takes: tracking results name an item of a
// store, usage tracks a whole store.
struct BrowserFixType {
  scan::TTarvexFixType fixType;
  scan::TTarvexMainType mainType;
  TCacheType store;
};

// Only these fix type and main type pairs are browser results; any other result is left to the
// per-result fixes. Bookmarks appear only as tracking results, never as a whole-store wipe.
constexpr BrowserFixType kBrowserFixTypes[] = {
    {scan::ftCacheCookie, scan::mtTarvex, browsers::ctCookies},
    {scan::ftCacheCache, scan::mtTarvex, browsers::ctCache},
    {scan::ftCacheHistory, scan::mtTarvex, browsers::ctHistory},
    {scan::ftCacheBookmark, scan::mtTarvex, browsers::ctBookmarks},
    {scan::ftTracksCookies, scan::mtUsageTracking, browsers::ctCookies},
    {scan::ftTracksCache, scan::mtUsageTracking, browsers::ctCache},
    {scan::ftTracksHistory, scan::mtUsageTracking, browsers::ctHistory},
};

// Linear search over the table; the first row with both types equal wins, and null means the
// result is not a browser result.
const BrowserFixType* browserFixType(const scan::TMyScanResult& result) {
  for (const auto& type : kBrowserFixTypes) {
    if (type.fixType == result.FFixType && type.mainType == result.FMainType) return &type;
  }
  return nullptr;
}

// A usage track: the profile whose whole store goes ("Firefox: Bob
// (default)", the caption without version) and its result.
struct Wipe {
  // Compared case-insensitively against ProfileCaption(false) by wipeOf, so it must be built in
  // that caption's form.
  std::string profile;
  scan::TMyScanResult* result;
};

// Lists indexed by the TCacheType of a store, so every store in the table must be below
// kCacheTypeCount.
struct Marks {
  std::array<std::vector<scan::TMyScanResult*>, browsers::kCacheTypeCount> items;
  std::array<std::vector<Wipe>, browsers::kCacheTypeCount> wipes;
  // Refers to the setup's list, so Marks must not outlive the setup passed to fixBrowserResults.
  const std::vector<std::string>& cookieExclusions;
  // The tracking results whose items the store pass under way removes.
  std::vector<scan::TMyScanResult*> pending;

  // True when no checked browser result was collected; the caller then builds no browser manager
  // at all.
  bool empty() const {
    return std::all_of(items.begin(), items.end(), [](const auto& list) { return list.empty(); }) &&
           std::all_of(wipes.begin(), wipes.end(), [](const auto& list) { return list.empty(); });
  }

  // The first wipe of this store whose profile text equals the profile's caption, or null when the
  // store is not wiped for that profile.
  const Wipe* wipeOf(const browsers::TBrowserProfile& profile, TCacheType store) const {
    const auto caption = profile.ProfileCaption(false);
    for (const auto& wipe : wipes[store]) {
      if (platform::equalsNoCase(wipe.profile, caption)) return &wipe;
    }
    return nullptr;
  }

  // Returns true for an item the validation should remove; a null item is always kept. In a wiped
  // store every item goes, except cookies on the exclusion list. Otherwise the item goes only when
  // its key equals the full key of a tracking result of the same store. A tracking result that
  // matches no item keeps its status.
  bool decide(const browsers::TBrowserProfile& profile, TCacheType store, const browsers::TCacheItem* item) {
    if (!item) return false;
    if (wipeOf(profile, store)) {
      return store != browsers::ctCookies || !scan::isExcludedCookie(cookieExclusions, *item);
    }
    // Built from profile, item and store and compared with FFullKey as is, so both sides must come
    // from the same key format.
    const auto key = scan::browserItemKey(profile, *item, store);
    for (auto* result : items[store]) {
      if (result->FFullKey != key) continue;
      // Marked done before the store is written; the caller turns it back to an error if this pass
      // reports a fault.
      result->FStatus = scan::srsDone;
      pending.push_back(result);
      return true;
    }
    return false;
  }
};

// What was to go stays: the results say so and can be fixed again.
void failed(scan::TMyScanResult& result) {
  // Checked and checkable again, so the next fix run picks the result up once more.
  result.FStatus = scan::srsError;
  result.FChecked = true;
  result.checkable = true;
}

// Each profile's stores are validated in this order, one validateStores call per store, so faults
// are tied to a single store.
constexpr TCacheType kFixOrder[] = {browsers::ctCache, browsers::ctCookies, browsers::ctHistory,
                                    browsers::ctBookmarks};

}  // namespace

std::vector<std::string> fixBrowserResults(const platform::WindowsTarget& target, scan::TMyScanResultsList& results,
                                           const BrowserFixSetup& setup) {
  // Only the exclusion list is taken from the setup here; the backup goes to the validation below.
  Marks marks{{}, {}, setup.cookieExclusions, {}};
  for (int i = 0; i < results.Count(); ++i) {
    auto& result = results.Items(i);
    // Unchecked results are never touched, browser or not.
    if (!result.FChecked) continue;
    const auto* type = browserFixType(result);
    if (!type) continue;
    if (type->mainType == scan::mtTarvex) {
      marks.items[type->store].push_back(&result);
    } else {
      // E.g. FKey "Firefox" and FPath "Bob (default)" give "Firefox: Bob (default)", which must
      // equal that profile's caption for the wipe to apply.
      marks.wipes[type->store].push_back({result.FKey + ": " + result.FPath, &result});
      // A wipe counts as done up front; failed reverses this when its store pass reports a fault.
      result.FStatus = scan::srsDone;
    }
    // Every collected result is unchecked before any store is touched. Only a failing store makes
    // its results checkable again.
    result.FChecked = false;
    result.checkable = false;
  }
  std::vector<std::string> faults;
  // With nothing collected, no browser is searched and no faults are returned.
  if (marks.empty()) return faults;
  browsers::TBrowserManager manager(target);
  const platform::FileOps files(target.drives());
  const browsers::StoreValidation validation{
      [&marks](const browsers::TBrowserProfile& profile, TCacheType store, const browsers::TCacheItem* item) {
        return marks.decide(profile, store, item);
      },
      setup.backup};
  for (auto& profile : manager.FProfiles()) {
    for (const auto store : kFixOrder) {
      // Cleared per pass, so a fault fails only the tracking results matched in this store of this
      // profile.
      marks.pending.clear();
      std::vector<std::string> storeFaults;
      // storeBit limits the pass to one store; decide is called back for that store's items.
      browsers::validateStores(files, profile, browsers::storeBit(store), validation, storeFaults);
      // Without faults the results marked done during this pass stay done.
      if (storeFaults.empty()) continue;
      for (auto* result : marks.pending) failed(*result);
      // The wipe of this profile and store, if any, failed together with the matched items.
      if (const auto* wipe = marks.wipeOf(profile, store)) failed(*wipe->result);
      faults.insert(faults.end(), storeFaults.begin(), storeFaults.end());
    }
  }
  return faults;
}

}  // namespace kv::fix
