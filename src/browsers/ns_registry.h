// The client registry file of Netscape and early Mozilla browsers
// (registry.dat, nsreg.dat): a tree of keys and string values, each node a
// 32-byte descriptor at an offset of the file, which names where its name,
// its children, its value and its next sibling lie.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::browsers {

// Deeper trees are not read: the files are small and shallow, and a crafted
// chain must not exhaust the stack.
inline constexpr int kMaxNsRegistryDepth = 32;
// At most this many nodes are read from one file.
inline constexpr std::size_t kMaxNsRegistryNodes = 100000;

struct NsRegistryNode {
  std::string name;
  bool isKey = false;
  std::string data;  // a value's text
  std::vector<NsRegistryNode> children;
};

class NsRegistry {
 public:
  // Reads what the file holds; a node that fails its self checks, lies
  // outside the file, or was already read ends that branch.
  static NsRegistry parse(std::span<const std::uint8_t> bytes);

  // The names of the key children of the key at `path` ("Common\Profiles";
  // a leading "/\" is dropped; names compare without regard to case).
  std::vector<std::string> keyNames(std::string_view path) const;
  // The data of the value child `name` of the key at `path`.
  std::optional<std::string> value(std::string_view path, std::string_view name) const;

  const NsRegistryNode& root() const { return root_; }

 private:
  const NsRegistryNode* find(std::string_view path) const;
  NsRegistryNode root_;
};

}  // namespace kv::browsers
