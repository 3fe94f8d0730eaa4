// Removing items from a profile's stores: a decision handler says, item by
// item, whether an item goes, and each family's files are changed to
// match. Every file is backed up through a hook before it changes (or is
// deleted); a store whose backup fails is left as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browsers/browser_types.h"
#include "platform/file_ops.h"

namespace kv::browsers {

// Whether the item of the profile's store goes. `item` is null for an
// entry of the browser's file that has no item (one added after the
// stores were read); the handler keeps such entries.
using TOnValidateCacheEntry = std::function<bool(const TBrowserProfile&, TCacheType, const TCacheItem*)>;

// Called with a Windows path before that file is changed or deleted;
// returns why it could not be backed up, empty when it was.
using BeforeStoreChange = std::function<std::string(const TBrowserProfile&, const std::string& path)>;

// A set of stores: bit (1 << TCacheType) for each.
using StoreSet = std::uint8_t;
inline constexpr StoreSet storeBit(TCacheType store) { return static_cast<StoreSet>(1u << store); }
// The stores a fix works on: everything but the start and search pages.
inline constexpr StoreSet kFixedStores = storeBit(ctCache) | storeBit(ctCookies) | storeBit(ctHistory) |
                                         storeBit(ctBookmarks);

struct StoreValidation {
  TOnValidateCacheEntry decide;
  BeforeStoreChange beforeChange;
};

// Asks the handler about every item of the stores in `stores` that the
// profile's family can change, and removes the marked ones from the files
// and from the profile's lists (SQLite stores keep their items and mark
// them ToBeDeleted). A fault in one store ends that store's pass and is
// added to `faults`, naming the store; the other stores still run.
void validateStores(const platform::FileOps& files, TBrowserProfile& profile, StoreSet stores,
                    const StoreValidation& validation, std::vector<std::string>& faults);

}  // namespace kv::browsers
