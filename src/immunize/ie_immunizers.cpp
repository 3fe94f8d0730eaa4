/*
 * Runs the immunizers that keep one registry key per listed item below a base path: cookie
 * decisions, restricted domains, restricted domains under the enhanced security configuration, and
 * ActiveX kill bits. The shared ProcessTarget deletes withdrawn items, creates all item keys in
 * one pass when immunizing, then walks the items. For each item it calls the subclass's ApplyItem
 * and counts the result. Each ApplyItem maps onto ApplyValue or ApplyFlag. The secure domain
 * immunizer reuses the domain immunizer and changes only its base path.
 */
#include "immunize/ie_immunizers.h"

#include <exception>

#include "immunize/registrable_domain.h"

namespace kv::immunize {

namespace {

constexpr std::uint32_t kCookieBlock = 5;
constexpr std::uint32_t kRestrictedZone = 4;
constexpr std::uint32_t kKillBit = 0x400;

}  // namespace

void TInternetExplorerKeyImmunizer::ProcessTarget(int target, ImmunizeAction action, ImmunizeCounts& counts,
                                                  const IeRegistryTarget& where, const std::string& keyRoot) {
  const auto items = ItemNames();
  counts.total = static_cast<unsigned>(GetItemCount());
  // Undo starts from every item counted as protected and counts each item that is no longer
  // protected. Check and Immunize start from zero and count each protected item.
  counts.protectedCount = action == ImmunizeAction::undo ? counts.total : 0;
  counts.unprotectedCount = counts.total - counts.protectedCount;
  // Entries withdrawn from the list go in every run, a check included.
  for (const auto& undo : UndoItemNames()) {
    try {
      // keyRoot ends with "\", so the item's path is simply appended.
      Reg().deleteKey(where.root, keyRoot + ItemPath(undo));
    } catch (const std::exception&) {
      // A key that cannot go now is tried again next run.
    }
  }
  if (action == ImmunizeAction::immunize) {
    // Thousands of keys under one parent: made in one pass, then filled.
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const auto& item : items) keys.push_back(keyRoot + ItemPath(item));
    // When the bulk creation fails it is only logged, and each item still gets its own attempt in
    // the loop below.
    try {
      Reg().createKeys(where.root, keys);
    } catch (const std::exception& e) {
      Log("Could not create the keys below " + keyRoot + " at once; reason: " + e.what());
    }
  }
  const int count = static_cast<int>(items.size());
  for (int i = 0; i < count; ++i) {
    DoProgress(target, i, count);
    const bool isProtected = ApplyItem(where, keyRoot + ItemPath(items[i]), action);
    // Only a check lists the unprotected items. Items that an Immunize could not protect are left
    // out of FUnprotectedItems.
    if (action == ImmunizeAction::undo) {
      if (!isProtected) countUnprotected(counts);
    } else if (isProtected) {
      countProtected(counts);
    } else if (action == ImmunizeAction::check) {
      FUnprotectedItems.push_back(items[i]);
    }
  }
}

TInternetExplorerCookieImmunizer::TInternetExplorerCookieImmunizer(platform::WindowsTarget& target,
                                                                   const ImmunizeSettings& settings)
    : TInternetExplorerKeyImmunizer(target, settings, TRequiredData::rfCookieDomains, true,
                                    "TInternetExplorerCookieImmunizer", "Cookies") {}

std::string TInternetExplorerCookieImmunizer::GetBasePath() const {
  return "\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\P3P\\History\\";
}

bool TInternetExplorerCookieImmunizer::ApplyItem(const IeRegistryTarget& where, const std::string& key,
                                                 ImmunizeAction action) {
  // Not exclusive: only the default value is set, and other values in the key stay.
  return ApplyValue(where, key, false, action, kCookieBlock, "");
}

TInternetExplorerDomainImmunizer::TInternetExplorerDomainImmunizer(platform::WindowsTarget& target,
                                                                   const ImmunizeSettings& settings)
    : TInternetExplorerDomainImmunizer(target, settings, "TInternetExplorerDomainImmunizer", "Domains") {}

TInternetExplorerDomainImmunizer::TInternetExplorerDomainImmunizer(platform::WindowsTarget& target,
                                                                   const ImmunizeSettings& settings,
                                                                   const char* className, const char* detailLabel)
    : TInternetExplorerKeyImmunizer(target, settings, TRequiredData::rfDomains, true, className, detailLabel) {}

std::string TInternetExplorerDomainImmunizer::GetBasePath() const {
  return "\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains\\";
}

// Domain items are not used as key names as they stand. Their key comes from zoneMapPath.
std::string TInternetExplorerDomainImmunizer::ItemPath(const std::string& item) const { return zoneMapPath(item); }

bool TInternetExplorerDomainImmunizer::ApplyItem(const IeRegistryTarget& where, const std::string& key,
                                                 ImmunizeAction action) {
  // Exclusive: the key's other values are deleted, so only "*" remains with zone 4.
  return ApplyValue(where, key, true, action, kRestrictedZone, "*");
}

TInternetExplorerSecureDomainImmunizer::TInternetExplorerSecureDomainImmunizer(platform::WindowsTarget& target,
                                                                               const ImmunizeSettings& settings)
    : TInternetExplorerDomainImmunizer(target, settings, "TInternetExplorerSecureDomainImmunizer",
                                       "Secure Domains") {}

std::string TInternetExplorerSecureDomainImmunizer::GetBasePath() const {
  return "\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\EscDomains\\";
}

TInternetExplorerPluginImmunizer::TInternetExplorerPluginImmunizer(platform::WindowsTarget& target,
                                                                   const ImmunizeSettings& settings)
    : TInternetExplorerKeyImmunizer(target, settings, TRequiredData::rfPluginGUIDs, false,
                                    "TInternetExplorerPluginImmunizer", "Plugins") {}

std::string TInternetExplorerPluginImmunizer::GetBasePath() const {
  return "\\Microsoft\\Internet Explorer\\ActiveX Compatibility\\";
}

bool TInternetExplorerPluginImmunizer::ApplyItem(const IeRegistryTarget& where, const std::string& key,
                                                 ImmunizeAction action) {
  // The kill bit goes into "Compatibility Flags" without clearing the flags already there.
  return ApplyFlag(where, key, action, kKillBit, "Compatibility Flags");
}

}  // namespace kv::immunize
