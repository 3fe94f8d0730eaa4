// The client registry file of the old Mozilla browsers, laid out node by
// node: lookups, and the crafted offsets that must not make reading loop.
#include "browsers/ns_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kv::browsers {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each node takes 32 bytes (eight little-endian words from +0 to +28), so nodes sit 32 apart from
// 16, just after the root word at 12; names start at 400 and the one value text at 500, all inside
// the 600-byte file.
constexpr std::uint32_t kRoot = 16, kCommon = 48, kProfiles = 80, kEntry = 112, kValue = 144;

// Writes the least significant byte first, so 0x00000010 becomes 10 00 00 00 at `at`.
void put32(Bytes& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Copies no terminator; the name's closing zero comes from the zero-filled file, so each name's
// slot must stay clear of the next one.
void putText(Bytes& file, std::size_t at, const std::string& text) {
  std::memcpy(file.data() + at, text.data(), text.size());
}

// One node as laid out: `at` is also written into the node's first word, `key` picks the type
// byte, and `value` is written only for non-key nodes.
struct Node {
  std::uint32_t at;
  std::uint32_t nameAt;
  std::string name;
  bool key;
  std::uint32_t next, child, valueAt;
  std::string value;
  std::uint32_t parent;
};

// Root "/" > Common > Profiles > default, whose value chain holds
// "directory"; `change` alters the nodes before they are laid out.
Bytes registryFile(void (*change)(std::vector<Node>&) = nullptr) {
  // A single chain with every `next` 0: each key's only child is the following node, and only
  // "directory" has its text, placed at 500.
  std::vector<Node> nodes{
      {kRoot, 400, "/", true, 0, kCommon, 0, "", 0},
      {kCommon, 410, "Common", true, 0, kProfiles, 0, "", kRoot},
      {kProfiles, 420, "Profiles", true, 0, kEntry, 0, "", kCommon},
      {kEntry, 440, "default", true, 0, 0, kValue, "", kProfiles},
      {kValue, 460, "directory", false, 0, 0, 500, "C:\\Moz\\Profiles\\default", kEntry},
  };
  // Runs before layout, so a case can point any word anywhere, including at its own node.
  if (change) change(nodes);
  // 600 zero bytes hold the value text, which ends at 523 with its zero byte, and leave every
  // unwritten word 0.
  Bytes file(600, 0);
  // The word at 12 gives the root node's offset.
  put32(file, 12, kRoot);
  for (const auto& node : nodes) {
    put32(file, node.at, node.at);
    put32(file, node.at + 4, node.nameAt);
    // "Common" gives 7 here: six letters and the zero byte.
    file[node.at + 8] = static_cast<std::uint8_t>(node.name.size() + 1);  // with its zero byte
    file[node.at + 10] = node.key ? 1 : 0x11;
    put32(file, node.at + 12, node.next);
    put32(file, node.at + 16, node.child);
    put32(file, node.at + 20, node.valueAt);
    // 24 for the directory text; key nodes, whose value is empty, get 1.
    put32(file, node.at + 24, static_cast<std::uint32_t>(node.value.size() + 1));
    put32(file, node.at + 28, node.parent);
    putText(file, node.nameAt, node.name);
    if (!node.key) putText(file, node.valueAt, node.value);
  }
  return file;
}

// A leading "/" segment and any letter case reach the same key, and value names match without
// regard to case too.
TEST(NsRegistry, LooksUpProfilesWithoutRegardToCase) {
  const auto registry = NsRegistry::parse(registryFile());
  EXPECT_EQ(registry.keyNames("Common\\Profiles"), std::vector<std::string>{"default"});
  EXPECT_EQ(registry.keyNames("/\\common\\PROFILES"), std::vector<std::string>{"default"});
  EXPECT_EQ(registry.value("Common\\Profiles\\default", "DIRECTORY"), "C:\\Moz\\Profiles\\default");
  // A key that is not in the chain gives no value instead of an empty one.
  EXPECT_FALSE(registry.value("Common\\Profiles\\other", "directory").has_value());
}

// Self-pointing `next` words must still list "default" once; an offset inside a node (84 lies
// within Profiles at 80), a parent word that does not name the node above, or a child whose 32
// bytes would run past 600 cut the branch so Profiles lists nothing.
TEST(NsRegistry, CraftedOffsetsEndTheirBranch) {
  struct Case {
    const char* name;
    void (*change)(std::vector<Node>&);
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"root names itself as its next sibling", [](std::vector<Node>& n) { n[0].next = kRoot; }, {"default"}},
      {"entry names itself as its next sibling", [](std::vector<Node>& n) { n[3].next = kEntry; }, {"default"}},
      {"a child offset into the middle of a node", [](std::vector<Node>& n) { n[1].child = kProfiles + 4; }, {}},
      {"a node whose parent word is wrong", [](std::vector<Node>& n) { n[3].parent = kRoot; }, {}},
      {"a child beyond the end of the file", [](std::vector<Node>& n) { n[2].child = 590; }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto registry = NsRegistry::parse(registryFile(c.change));
    EXPECT_EQ(registry.keyNames("Common\\Profiles"), c.entries);
  }
}

// The root node occupies bytes 16 to 47, so 47 bytes is one short of a whole node; 0 and 12 do not
// even hold the root word fully.
TEST(NsRegistry, FilesShorterThanANodeHoldNothing) {
  for (const std::size_t size : {0u, 12u, 20u, 47u}) {
    auto file = registryFile();
    file.resize(size);
    EXPECT_TRUE(NsRegistry::parse(file).root().children.empty()) << size;
  }
}

}  // namespace
}  // namespace kv::browsers
