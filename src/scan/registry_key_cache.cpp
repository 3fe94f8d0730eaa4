/*
 * Caches registry reads per key. key() makes an entry the first time a root, view and path are
 * asked for, and checks existence once. subkeys() and values() fill their own slot on the first
 * call through loaded(). A registry error turns the entry to missing, so later calls return null
 * without reading again.
 */
#include "scan/registry_key_cache.h"

#include <algorithm>
#include <cstdint>

#include "platform/registry_error.h"
#include "platform/text_codec.h"

namespace kv::scan {
namespace {

std::string cacheKey(platform::RegRoot root, platform::RegView view, std::string_view path) {
  // Root and view come first as numbers, then the path, split, rejoined and case-folded, so paths
  // that differ only in letter case share one entry.
  return std::to_string(static_cast<std::uint32_t>(root)) + "|" + std::to_string(static_cast<int>(view)) + "|" +
         platform::foldCase(platform::joinKeyPath(platform::splitKeyPath(path)));
}

// What `read` gives, read on the first call only; null when the key is
// missing or its contents cannot be read.
template <typename T, typename Read>
const T* loaded(auto& entry, std::optional<T>& slot, Read read) {
  // A key known to be missing is never read.
  if (!entry.exists) return nullptr;
  if (!slot) {
    try {
      slot = read();
    } catch (const platform::RegistryError&) {
      // A failed read marks the whole key missing, so the other slot also returns null from then
      // on, even if it was loaded.
      entry.exists = false;
      return nullptr;
    }
  }
  return &*slot;
}

}  // namespace

RegistryKeyCache::Key& RegistryKeyCache::key(platform::RegRoot root, platform::RegView view, std::string_view path) {
  // try_emplace builds an entry only for a new key text, so existence is asked once per entry; a
  // registry error counts as missing.
  auto [entry, added] = keys_.try_emplace(cacheKey(root, view, path));
  if (added) {
    try {
      entry->second.exists = registry_.keyExists(root, path, view);
    } catch (const platform::RegistryError&) {
      entry->second.exists = false;
    }
  }
  return entry->second;
}

bool RegistryKeyCache::exists(platform::RegRoot root, platform::RegView view, std::string_view key) {
  return this->key(root, view, key).exists;
}

const std::vector<std::string>* RegistryKeyCache::subkeys(platform::RegRoot root, platform::RegView view,
                                                          std::string_view path) {
  Key& entry = key(root, view, path);
  return loaded(entry, entry.subkeys, [&] { return registry_.subkeys(root, path, view); });
}

const std::vector<platform::RegValue>* RegistryKeyCache::values(platform::RegRoot root, platform::RegView view,
                                                                std::string_view path) {
  Key& entry = key(root, view, path);
  return loaded(entry, entry.values, [&] { return registry_.values(root, path, view); });
}

// Returns the first value whose name matches case-insensitively, or null when none does.
const platform::RegValue* findValue(const std::vector<platform::RegValue>& values, std::string_view name) {
  const auto found = std::find_if(values.begin(), values.end(), [&](const platform::RegValue& value) {
    return platform::equalsNoCase(value.name, name);
  });
  return found == values.end() ? nullptr : &*found;
}

// Exactly one backslash joins the parts: "A\" and "\B" give "A\B", and an empty sub gives "A\".
std::string joinKey(std::string_view key, std::string_view sub) {
  while (key.ends_with('\\')) key.remove_suffix(1);
  while (sub.starts_with('\\')) sub.remove_prefix(1);
  return std::string(key) + "\\" + std::string(sub);
}

}  // namespace kv::scan
