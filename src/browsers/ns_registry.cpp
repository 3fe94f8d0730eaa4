/*
 * Reads a Netscape registry file into a tree of NsRegistryNode and looks up keys and values by
 * backslash paths. `parse` reads the root offset stored at byte 12 and lets a Reader walk the node
 * chains recursively. The Reader's `seen_` set is shared by the whole walk, so every node offset
 * is read at most once. Lookups go through `find`, which matches each path part against key
 * children only, so `keyNames` and `value` return nothing for a missing key.
 */
#include "browsers/ns_registry.h"

#include <set>

#include "platform/byte_view.h"
#include "platform/text_codec.h"

namespace kv::browsers {
namespace {

constexpr std::size_t kNodeSize = 32;
constexpr std::uint32_t kRootOffsetAt = 12;

// Every byte of the range is copied except zeros, wherever they lie. A range outside the file
// gives an empty string.
std::string withoutZeros(platform::ByteView file, std::uint32_t offset, std::uint32_t length) {
  std::string out;
  const auto part = file.sub(offset, length);
  if (!part) return out;
  for (const auto byte : part->bytes()) {
    if (byte != 0) out.push_back(static_cast<char>(byte));
  }
  return out;
}

class Reader {
 public:
  explicit Reader(platform::ByteView file) : file_(file) {}

  // Reads the chain starting at `offset` (a node and its next siblings) as
  // children of the node at `parent`.
  void readChain(std::uint32_t offset, std::uint32_t parent, int depth,
                 std::vector<NsRegistryNode>& out) {
    // `readable` keeps the whole 32-byte node inside the file, so each read below lies within it.
    // A next offset of 0 fails that check and ends the chain.
    while (depth <= kMaxNsRegistryDepth && readable(offset)) {
      const auto location = *file_.u32(offset);
      const auto nameOffset = *file_.u32(offset + 4);
      const auto nameLength = *file_.u16(offset + 8);
      const auto type = *file_.u16(offset + 10);
      const auto next = *file_.u32(offset + 12);
      const auto child = *file_.u32(offset + 16);
      const auto valueOffset = *file_.u32(offset + 20);
      const auto valueLength = *file_.u32(offset + 24);
      const auto parentLocation = *file_.u32(offset + 28);
      // A node must name its own offset and its parent's offset, which is 0 for the top chain. A
      // node that does not ends the rest of the chain, not only itself.
      if (location != offset || parentLocation != parent) return;
      // A node reached twice means the file's offsets form a loop.
      if (!seen_.insert(offset).second || seen_.size() > kMaxNsRegistryNodes) return;

      NsRegistryNode node;
      node.name = withoutZeros(file_, nameOffset, nameLength);
      // For a key, the chain at its value offset and then the chain at its child offset are both
      // read into its children, one level deeper.
      node.isKey = type == 1;
      if (node.isKey) {
        readChain(valueOffset, offset, depth + 1, node.children);
        readChain(child, offset, depth + 1, node.children);
      } else {
        node.data = withoutZeros(file_, valueOffset, valueLength);
      }
      out.push_back(std::move(node));
      offset = next;
    }
  }

  // Accepts offsets past the root pointer at 12 and before the last 32 bytes. The size check comes
  // first so that size - 32 cannot wrap. Example: in a 100-byte file, offsets 13 to 67 pass.
  bool readable(std::uint32_t offset) const {
    return file_.size() >= kNodeSize && offset > kRootOffsetAt && offset < file_.size() - kNodeSize;
  }

 private:
  platform::ByteView file_;
  std::set<std::uint32_t> seen_;
};

std::vector<std::string> pathParts(std::string_view path) {
  // Example: "/\Common\Profiles" gives "Common" and "Profiles". Empty parts from doubled or
  // leading backslashes are skipped, and an empty path gives no parts, so `find` returns the root.
  if (path.substr(0, 2) == "/\\") path.remove_prefix(2);
  std::vector<std::string> parts;
  while (!path.empty()) {
    const auto slash = path.find('\\');
    if (slash != 0) parts.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace

NsRegistry NsRegistry::parse(std::span<const std::uint8_t> bytes) {
  NsRegistry registry;
  const platform::ByteView file(bytes);
  // A file too short to hold the root offset parses to an empty root.
  const auto rootOffset = file.u32(kRootOffsetAt);
  if (!rootOffset) return registry;
  Reader reader(file);
  std::vector<NsRegistryNode> top;
  reader.readChain(*rootOffset, 0, 0, top);
  // Only the first node of the top chain becomes the root, and its siblings are dropped.
  if (!top.empty()) registry.root_ = std::move(top.front());
  return registry;
}

const NsRegistryNode* NsRegistry::find(std::string_view path) const {
  const NsRegistryNode* node = &root_;
  for (const auto& part : pathParts(path)) {
    const NsRegistryNode* next = nullptr;
    for (const auto& child : node->children) {
      // Value children are passed over, and the first key whose name matches wins.
      if (child.isKey && platform::equalsNoCase(child.name, part)) {
        next = &child;
        break;
      }
    }
    if (!next) return nullptr;
    node = next;
  }
  return node;
}

std::vector<std::string> NsRegistry::keyNames(std::string_view path) const {
  std::vector<std::string> names;
  if (const auto* key = find(path)) {
    for (const auto& child : key->children) {
      if (child.isKey) names.push_back(child.name);
    }
  }
  return names;
}

std::optional<std::string> NsRegistry::value(std::string_view path, std::string_view name) const {
  if (const auto* key = find(path)) {
    for (const auto& child : key->children) {
      // Returns the first matching value child. An absent key or value gives nullopt, while an
      // empty value gives an empty string.
      if (!child.isKey && platform::equalsNoCase(child.name, name)) return child.data;
    }
  }
  return std::nullopt;
}

}  // namespace kv::browsers
