// TMultiConfigReader: one value looked for under several roots and key paths
// of the target's registry. A root of HKEY_USERS stands for every user hive
// that was visible when it was added.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace kv::config {

class TMultiConfigReader {
 public:
  explicit TMultiConfigReader(const platform::Registry& registry) : registry_(registry) {}

  // Returns the root's index.
  std::size_t AddRoot(platform::RegRoot root);
  std::size_t RootCount() const { return roots_.size(); }
  platform::RegRoot RootAt(std::size_t index) const { return roots_.at(index); }
  void AddKeyPath(std::string path) { keyPaths_.push_back(std::move(path)); }

  // Roots in the order added, key paths in the order added within each; the
  // first value of the right type wins.
  bool ReadBool(std::string_view name, bool& value) const;
  bool ReadInteger(std::string_view name, std::int32_t& value) const;
  bool ReadString(std::string_view name, std::string& value) const;

 private:
  struct Place {
    platform::RegRoot root;
    std::string prefix;  // "<SID>\" below HKEY_USERS, else empty
  };
  std::optional<platform::RegValue> find(std::string_view name, bool (*accept)(const platform::RegValue&)) const;

  const platform::Registry& registry_;
  std::vector<platform::RegRoot> roots_;
  std::vector<Place> places_;
  std::vector<std::string> keyPaths_;
};

}  // namespace kv::config
