/*
 * Caches, per key of an open hive, the names hivex decodes for its subkeys and values, so each
 * key's names are decoded once. lookUp fills a Names on the first request, under the index's
 * mutex, and returns a reference into a node-based map; later calls return that same object. A
 * Names keeps all its names in one string addressed by offset and length. Up to kLinearLookUp
 * entries it compares them one by one; above that it searches a sorted list of (folded hash, entry
 * index) pairs. subkeyAdded and subkeyRemoved patch only lists already read, while forgetValues
 * and clear drop lists so that the next call reads hivex again.
 */
#include "platform/hive_name_index.h"

#include <hivex.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/text_codec.h"

namespace kv::platform {
namespace {

// Holds the arrays and strings hivex returns for the caller to free, releasing them with std::free
// at the end of the scope.
template <typename T>
using Owned = std::unique_ptr<T, decltype(&std::free)>;

// Names that equalsNoCase treats as equal must hash alike, so the folded form is hashed. The hash
// is cut to 32 bits to fit byHash_, and indexOf settles collisions with the full comparison.
std::uint32_t foldedHash(std::string_view name) {
  return static_cast<std::uint32_t>(std::hash<std::string>{}(foldCase(name)));
}

}  // namespace

HiveNameIndex::Name HiveNameIndex::Names::operator[](std::size_t i) const {
  const Entry& e = entries_[i];
  return {std::string_view(text_).substr(e.offset, e.length), e.handle};
}

std::optional<std::size_t> HiveNameIndex::Names::indexOf(std::string_view name) const {
  // An entry with handle 0 was removed and never matches, so a name that is deleted and then added
  // again finds its new entry.
  const auto matches = [&](std::size_t i) { return entries_[i].handle != 0 && equalsNoCase((*this)[i].name, name); };
  if (entries_.size() <= kLinearLookUp) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (matches(i)) return i;
    return std::nullopt;
  }
  const std::uint32_t hash = foldedHash(name);
  // Pairs sort by hash, then by entry index, so lower_bound with index 0 lands on the first pair
  // of this hash. The walk then meets same-hash entries in list order, and the first match is the
  // first entry of that name.
  auto at = std::lower_bound(byHash_.begin(), byHash_.end(), std::pair{hash, std::uint32_t{0}});
  for (; at != byHash_.end() && at->first == hash; ++at)
    if (matches(at->second)) return at->second;
  return std::nullopt;
}

std::optional<HiveNameIndex::Name> HiveNameIndex::Names::find(std::string_view name) const {
  const auto at = indexOf(name);
  return at ? std::optional((*this)[*at]) : std::nullopt;
}

void HiveNameIndex::Names::remove(std::string_view name) {
  // Only the handle is cleared, because erasing the entry would shift the indices that byHash_
  // holds.
  if (const auto at = indexOf(name)) entries_[*at].handle = 0;
}

void HiveNameIndex::Names::add(std::string_view name, std::size_t handle) {
  fill(name, handle);
  // The ninth name ends linear scanning, and filled() builds byHash_ whole. After that, each pair
  // goes in at upper_bound, after any equal hash, which is where sorting would put it because its
  // index is the largest.
  if (entries_.size() == kLinearLookUp + 1) {
    filled();
  } else if (entries_.size() > kLinearLookUp + 1) {
    const std::pair key{foldedHash(name), static_cast<std::uint32_t>(entries_.size() - 1)};
    byHash_.insert(std::upper_bound(byHash_.begin(), byHash_.end(), key), key);
  }
}

void HiveNameIndex::Names::fill(std::string_view name, std::size_t handle) {
  // The name is copied into text_, so the caller's buffer may be freed right after this call.
  entries_.push_back({handle, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(name.size())});
  text_ += name;
}

void HiveNameIndex::Names::filled() {
  if (entries_.size() > kLinearLookUp) {
    byHash_.clear();
    byHash_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
      byHash_.emplace_back(foldedHash((*this)[i].name), static_cast<std::uint32_t>(i));
    std::sort(byHash_.begin(), byHash_.end());
  }
  text_.shrink_to_fit();
  entries_.shrink_to_fit();
  byHash_.shrink_to_fit();
}

const HiveNameIndex::Names& HiveNameIndex::lookUp(Table& table, hive_h* h, std::size_t node, bool subkeys) {
  std::lock_guard lock(lock_);
  // A key already in the table is returned as it was read, without asking hivex again.
  const auto [slot, added] = table.try_emplace(node);
  Names* names = &slot->second;
  if (!added) return *names;
  // hivex gives null for a name it cannot decode; such a name is counted and gets no entry.
  auto add = [&](char* decoded, std::size_t handle) {
    if (!decoded) {
      ++names->undecoded_;
      return;
    }
    const Owned<char> owned(decoded, &std::free);
    names->fill(decoded, handle);
  };
  // errno is cleared first, so a failed listing reports hivex's own error. If hivex sets none, the
  // fault reads "damaged hive".
  errno = 0;
  bool listed = false;
  if (subkeys) {
    const Owned<hive_node_h> children(hivex_node_children(h, node), &std::free);
    listed = children != nullptr;
    if (listed)
      for (const hive_node_h* c = children.get(); *c; ++c) add(hivex_node_name(h, *c), *c);
  } else {
    const Owned<hive_value_h> values(hivex_node_values(h, node), &std::free);
    listed = values != nullptr;
    if (listed)
      for (const hive_value_h* v = values.get(); *v; ++v) add(hivex_value_key(h, *v), *v);
  }
  if (!listed) names->fault_ = errno ? std::strerror(errno) : "damaged hive";
  names->filled();
  return *names;
}

const HiveNameIndex::Names& HiveNameIndex::subkeys(hive_h* h, std::size_t node) {
  return lookUp(subkeys_, h, node, true);
}

const HiveNameIndex::Names& HiveNameIndex::values(hive_h* h, std::size_t node) {
  return lookUp(values_, h, node, false);
}

void HiveNameIndex::subkeyAdded(std::size_t parent, std::string_view name, std::size_t node) {
  std::lock_guard lock(lock_);
  // A list not yet read is left alone: when it is first read, the hive already holds the new key.
  if (const auto known = subkeys_.find(parent); known != subkeys_.end()) known->second.add(name, node);
}

void HiveNameIndex::subkeyRemoved(std::size_t parent, std::string_view name) {
  std::lock_guard lock(lock_);
  if (const auto known = subkeys_.find(parent); known != subkeys_.end()) known->second.remove(name);
}

void HiveNameIndex::forgetValues(std::size_t node) {
  std::lock_guard lock(lock_);
  values_.erase(node);
}

void HiveNameIndex::clear() {
  std::lock_guard lock(lock_);
  subkeys_.clear();
  values_.clear();
}

}  // namespace kv::platform
