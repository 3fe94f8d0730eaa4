/*
 * Reads and resets page values that a page list names in the registry. readIePages turns each
 * parsed line into one item per registry view, storing the root in Tag and the view in AccessBits.
 * iePageValue maps an item back to its concrete key, rerouting HKEY_CURRENT_USER to the profile's
 * SID under HKEY_USERS. resetIePages uses the same mapping to write about:blank, so a reset writes
 * where the value was read.
 */
#include "browsers/ie_pages.h"

#include <exception>

#include "rules/browser_pages.h"

namespace kv::browsers {
namespace {

using platform::RegRoot;
using platform::RegView;

// "S-1-5-21-..." from "HKU\S-1-5-21-...\"; empty when the location is no
// user key.
std::string userSid(const TBrowserProfile& profile) {
  constexpr std::string_view prefix = "HKU\\";
  std::string_view location = profile.ProfileLocation;
  if (!location.starts_with(prefix)) return {};
  location.remove_prefix(prefix.size());
  while (location.ends_with('\\')) location.remove_suffix(1);
  // After trailing backslashes are dropped, a location that still holds a backslash is a deeper
  // key, not a user root, and gives an empty SID.
  if (location.empty() || location.find('\\') != std::string_view::npos) return {};
  return std::string(location);
}

bool isString(const platform::RegValue& value) {
  return value.type == platform::REG_SZ_T || value.type == platform::REG_EXPAND_SZ_T;
}

std::uint8_t viewBits(RegView view) {
  // The default view maps to 0, which iePageValue reads back as RegView::Default.
  return view == RegView::View32 ? 32 : view == RegView::View64 ? 64 : 0;
}

}  // namespace

std::optional<IePageValue> iePageValue(const TBrowserProfile& profile, const TCacheItem& item) {
  const auto& name = item.Name;
  // Tag holds the RegRoot value that readIePages stored as an integer.
  const auto root = static_cast<RegRoot>(item.Tag);
  if (root != RegRoot::CurrentUser) {
    const RegView view = item.AccessBits == 32   ? RegView::View32
                         : item.AccessBits == 64 ? RegView::View64
                                                 : RegView::Default;
    return IePageValue{root, item.Path, name, view};
  }
  const auto sid = userSid(profile);
  // A current-user item cannot be placed without a SID, so the caller gets nullopt.
  if (sid.empty()) return std::nullopt;
  return IePageValue{RegRoot::Users, sid + "\\" + item.Path, name, RegView::Default};
}

std::vector<TCacheItem> readIePages(const platform::Registry& registry, const TBrowserProfile& profile,
                                    const std::vector<std::string>& pageList) {
  std::vector<TCacheItem> items;
  // Computed once, because every HKEY_CURRENT_USER line of the list uses the same SID.
  const auto sid = userSid(profile);
  for (const auto& page : rules::parseBrowserPages(pageList)) {
    const auto root = platform::parseRootName(page.rootName);
    if (!root) continue;
    auto key = page.keyPath;
    while (key.ends_with('\\')) key.pop_back();
    std::vector<RegView> views;
    if (*root == RegRoot::CurrentUser) {
      // Without a user SID no current-user value can be read, so the line is skipped for this
      // profile.
      if (sid.empty()) continue;
      views.push_back(RegView::Default);
    } else {
      // The 32-bit view is read first, so a value present in both views yields two items, the
      // 32-bit one first.
      views.push_back(RegView::View32);
      // A 32-bit installation has one view; reading it twice would list
      // every value twice.
      if (registry.wow64()) views.push_back(RegView::View64);
    }
    for (const auto view : views) {
      TCacheItem item;
      item.Name = page.valueName;
      item.Path = key;
      item.Plaintext = page.rootName + "\\" + page.keyPath + (page.valueName.empty() ? "@" : page.valueName);
      item.Tag = static_cast<std::uint32_t>(*root);
      item.AccessBits = viewBits(view);
      const auto where = iePageValue(profile, item);
      // where is used without a check: it is nullopt only for a current-user root with an empty
      // SID, and those lines were skipped above.
      const auto value = registry.value(where->root, where->key, where->name, where->view);
      if (!value || !isString(*value)) continue;
      item.Content = platform::regDataAsString(value->data);
      // Empty strings are not listed, since there is nothing in them to reset.
      if (item.Content.empty()) continue;
      items.push_back(std::move(item));
    }
  }
  return items;
}

void resetIePages(platform::Registry& registry, TBrowserProfile& profile, const TOnValidateCacheEntry& decide,
                  const BeforePageChange& beforeChange, std::vector<std::string>& faults) {
  for (auto& item : profile.StoreItems[ctPages].items()) {
    // decide picks the items; an item it does not mark keeps its value.
    if (!decide(profile, ctPages, &item)) continue;
    const auto where = iePageValue(profile, item);
    if (!where) {
      faults.push_back(profile.ProfileCaption(false) + " - " + item.Plaintext + ": the profile names no user hive");
      continue;
    }
    // The backup hook is optional. A non-empty reply skips the write, so no value changes after a
    // failed backup.
    if (beforeChange) {
      if (const auto why = beforeChange(profile, *where); !why.empty()) {
        faults.push_back("Not changed " + item.Plaintext + ", as its backup failed: " + why);
        continue;
      }
    }
    try {
      registry.setValue(where->root, where->key,
                        platform::RegValue{where->name, platform::REG_SZ_T, platform::regStringData(kBlankPage)},
                        where->view);
      // The item's content follows the write only when setValue returned without throwing.
      item.Content = std::string(kBlankPage);
    } catch (const std::exception& error) {
      faults.push_back("Cannot reset " + item.Plaintext + ": " + error.what());
    }
  }
}

}  // namespace kv::browsers
