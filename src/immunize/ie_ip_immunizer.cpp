/*
 * Keeps restricted address ranges as numbered subkeys "RangeN" below the Ranges key. Each holds
 * zone 4 in "*" and the address in ":Range". Every run first deletes the keys of withdrawn
 * addresses and closes the gaps this leaves. It then matches the listed addresses against the
 * existing keys to count the protected ones. After that, check lists the unmatched addresses,
 * immunize writes them into the lowest free numbers, and undo deletes the matched keys and
 * renumbers. Renumber moves the highest-numbered key into each gap through copyKey, because a key
 * cannot be renamed.
 */
#include <algorithm>
#include <charconv>
#include <exception>
#include <set>
#include <unordered_set>

#include "immunize/ie_immunizers.h"
#include "platform/text_codec.h"
#include "rules/ansi_case.h"

namespace kv::immunize {

using platform::RegRoot;
using platform::RegValue;

namespace {

constexpr std::uint32_t kRestrictedZone = 4;

// The number after "Range"; names without one sort after the numbered ones.
std::optional<unsigned> rangeNumber(const std::string& name) {
  if (name.size() <= 5 || !rules::equalsAnsiNoCase(name.substr(0, 5), "Range")) return std::nullopt;
  unsigned n = 0;
  const auto* first = name.data() + 5;
  const auto* last = name.data() + name.size();
  const auto [end, ec] = std::from_chars(first, last, n);
  if (ec != std::errc() || end != last) return std::nullopt;
  return n;
}

void sortRanges(std::vector<std::string>& names) {
  // A stable sort, so for example {"Range10", "Other", "Range2"} becomes {"Range2", "Range10",
  // "Other"}, and keys without a number keep their order.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const auto na = rangeNumber(a);
    const auto nb = rangeNumber(b);
    if (na && nb) return *na < *nb;
    return na.has_value() && !nb.has_value();
  });
}

bool hasName(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return rules::equalsAnsiNoCase(n, name); });
}

// Hives cannot rename a key: the copy takes its values and subkeys, then
// the original goes.
void copyKey(platform::Registry& reg, RegRoot root, const std::string& from, const std::string& to) {
  // Copies recursively but leaves the source in place. The caller deletes it afterwards.
  reg.createKey(root, to);
  const auto values = reg.values(root, from);
  if (!values.empty()) reg.setValues(root, to, values);
  for (const auto& sub : reg.subkeys(root, from)) copyKey(reg, root, from + "\\" + sub, to + "\\" + sub);
}

}  // namespace

TInternetExplorerIPImmunizer::TInternetExplorerIPImmunizer(platform::WindowsTarget& target,
                                                           const ImmunizeSettings& settings)
    : TInternetExplorerImmunizer(target, settings, TRequiredData::rfIPs, true, "TInternetExplorerIPImmunizer",
                                 "IPs") {}

std::string TInternetExplorerIPImmunizer::GetBasePath() const {
  return "\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Ranges\\";
}

bool TInternetExplorerIPImmunizer::IsRangeOf(const IeRegistryTarget& where, const std::string& key,
                                             const std::string& address) const {
  const auto& reg = Reg();
  // A key counts as ours only when "*" holds 4 and ":Range" equals the address without regard to
  // case. A missing value fails either test.
  if (reg.numberValue(where.root, key, "*") != kRestrictedZone) return false;
  const auto range = reg.stringValue(where.root, key, ":Range");
  return range && rules::equalsAnsiNoCase(*range, address);
}

void TInternetExplorerIPImmunizer::ProcessTarget(int target, ImmunizeAction action, ImmunizeCounts& counts,
                                                 const IeRegistryTarget& where, const std::string& rangesKey) {
  auto& reg = Reg();
  const auto addresses = ItemNames();
  counts.total = static_cast<unsigned>(addresses.size());
  // Unlike the key immunizers, every action here starts at zero protected and counts up.
  counts.protectedCount = 0;
  counts.unprotectedCount = counts.total;
  const auto subkey = [&](const std::string& name) { return rangesKey + name; };

  const auto undoAddresses = UndoItemNames();
  if (!undoAddresses.empty()) {
    bool deleted = false;
    for (const auto& name : reg.subkeys(where.root, rangesKey)) {
      const auto range = reg.stringValue(where.root, subkey(name), ":Range");
      // A key is deleted only when it holds a withdrawn address and is also a restricted-zone
      // entry. Keys holding any other zone are left alone.
      if (!range || !hasName(undoAddresses, *range) || !IsRangeOf(where, subkey(name), *range)) continue;
      try {
        // The delete runs before the ||, so each matching key is tried even after an earlier
        // delete succeeded.
        deleted = reg.deleteKey(where.root, subkey(name)) || deleted;
      } catch (const std::exception&) {
        // Tried again next run.
      }
    }
    if (deleted) Renumber(where, rangesKey);
  }

  // Read again after the withdrawals, because renumbering may have moved keys.
  auto names = reg.subkeys(where.root, rangesKey);
  std::vector<std::string> missing = addresses;
  std::vector<std::string> protectedRanges;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const auto range = reg.stringValue(where.root, subkey(*it), ":Range");
    if (!range) continue;
    const auto found = std::find_if(missing.begin(), missing.end(),
                                    [&](const std::string& a) { return rules::equalsAnsiNoCase(a, *range); });
    // Each key can satisfy only one listed address, and the address then leaves missing. For
    // example, an address listed twice needs two keys, and a second key holding an address already
    // matched stays unmatched.
    if (found == missing.end() || !IsRangeOf(where, subkey(*it), *found)) continue;
    countProtected(counts);
    protectedRanges.push_back(*it);
    missing.erase(found);
  }

  switch (action) {
    case ImmunizeAction::check:
      FUnprotectedItems.insert(FUnprotectedItems.end(), missing.begin(), missing.end());
      break;
    case ImmunizeAction::immunize: {
      // The lowest free numbers, taken in order; the keys are made in one
      // pass, then filled.
      std::unordered_set<std::string> taken;
      // Taken names are case-folded so that a stored "range2" also counts as taken.
      for (const auto& name : names) taken.insert(platform::foldCase(name));
      std::vector<std::string> fresh;
      // Takes the lowest free numbers. For example, with Range1 and Range3 present and two
      // addresses missing, it picks Range2 and Range4.
      for (unsigned n = 1; fresh.size() < missing.size(); ++n)
        if (!taken.count(platform::foldCase("Range" + std::to_string(n)))) fresh.push_back("Range" + std::to_string(n));
      std::vector<std::string> keys;
      for (const auto& name : fresh) keys.push_back(subkey(name));
      try {
        reg.createKeys(where.root, keys);
      } catch (const std::exception& e) {
        Log("Could not create the keys below " + rangesKey + " at once; reason: " + e.what());
      }
      const int count = static_cast<int>(missing.size());
      int position = 0;
      // The missing addresses are taken in reverse against the fresh names in order. For example,
      // with missing {a, b} and fresh {Range2, Range4}, b goes to Range2 and a to Range4.
      for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        DoProgress(target, position, count);
        const std::string& name = fresh[static_cast<std::size_t>(position++)];
        try {
          // Both values are written in one call, and the address counts as protected only when
          // that call succeeds.
          reg.setValues(where.root, subkey(name),
                        {RegValue{"*", platform::REG_DWORD_T, platform::regDwordData(kRestrictedZone)},
                         RegValue{":Range", platform::REG_SZ_T, platform::regStringData(*it)}});
          countProtected(counts);
        } catch (const std::exception& e) {
          Log("Could not immunize: " + subkey(name) + "; reason: " + e.what());
        }
      }
      break;
    }
    case ImmunizeAction::undo: {
      bool deleted = false;
      // Only keys matched to listed addresses are deleted, each counted when deleteKey reports
      // success.
      for (const auto& name : protectedRanges) {
        try {
          if (reg.deleteKey(where.root, subkey(name))) {
            countUnprotected(counts);
            deleted = true;
          }
        } catch (const std::exception&) {
          DebugLog("Could not remove: " + subkey(name));
        }
      }
      if (deleted) Renumber(where, rangesKey);
      break;
    }
  }
}

void TInternetExplorerIPImmunizer::Renumber(const IeRegistryTarget& where, const std::string& rangesKey) {
  auto& reg = Reg();
  auto names = reg.subkeys(where.root, rangesKey);
  sortRanges(names);
  try {
    // For example, Range1, Range3 and Range4 give a gap at 2. Range4 is copied to Range2 and
    // deleted, leaving Range1 to Range3, so no later number is missing.
    for (std::size_t n = 1; n <= names.size(); ++n) {
      const std::string wanted = "Range" + std::to_string(n);
      if (hasName(names, wanted)) continue;
      // The highest range fills the gap.
      const std::string last = names.back();
      copyKey(reg, where.root, rangesKey + last, rangesKey + wanted);
      reg.deleteKey(where.root, rangesKey + last);
      names.back() = wanted;
      sortRanges(names);
    }
  } catch (const std::exception& e) {
    Log("Could not renumber: " + rangesKey + "; reason: " + e.what());
  }
}

}  // namespace kv::immunize
