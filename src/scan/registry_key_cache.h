// The keys one registry rule reads, each read once: a rule tests one key for
// several names, placeholder expansions and verify texts. A key or value
// that cannot be read counts as absent. Lives for one rule, so every rule
// sees the registry afresh.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace kv::scan {

class RegistryKeyCache {
 public:
  explicit RegistryKeyCache(const platform::Registry& registry) : registry_(registry) {}

  bool exists(platform::RegRoot root, platform::RegView view, std::string_view key);
  // Null when the key does not exist or cannot be read.
  const std::vector<std::string>* subkeys(platform::RegRoot root, platform::RegView view, std::string_view key);
  const std::vector<platform::RegValue>* values(platform::RegRoot root, platform::RegView view, std::string_view key);

 private:
  struct Key {
    bool exists = false;
    std::optional<std::vector<std::string>> subkeys;
    std::optional<std::vector<platform::RegValue>> values;
  };
  Key& key(platform::RegRoot root, platform::RegView view, std::string_view path);

  const platform::Registry& registry_;
  std::map<std::string, Key> keys_;
};

// The value of that name (compared without regard to case); null when the
// key has none.
const platform::RegValue* findValue(const std::vector<platform::RegValue>& values, std::string_view name);

// `key` and `sub` joined by one backslash.
std::string joinKey(std::string_view key, std::string_view sub);

}  // namespace kv::scan
