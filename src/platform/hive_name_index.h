// The decoded subkey and value names of the keys of one open hive.
//
// hivex decodes a name (UTF-16 or Latin-1) on every call and finds a child by
// decoding each sibling in turn, so a scan of many rules decoded the same
// names again and again. Here each key's names are decoded once, on first
// use, and looked up by their folded form. A hive is untrusted: names that do
// not decode are counted and left out, equal names keep the first, and a key
// whose lists cannot be read says so instead of listing nothing.
//
// The owner serialises writes against reads; the index itself only guards
// its own tables, so readers on several threads may fill it at once. Entries
// stay valid until the owner forgets them, which it does on every write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct hive_h hive_h;

namespace kv::platform {

class HiveNameIndex {
 public:
  struct Name {
    std::string_view name;
    std::size_t handle = 0;  // a node for subkeys, a value for values
  };
  // One key's names, kept compactly: a large hive has hundreds of thousands.
  class Names {
   public:
    // Counts the subkeys removed since the names were read: their handle is 0.
    std::size_t size() const { return entries_.size(); }
    Name operator[](std::size_t i) const;
    // The first entry of that name, compared without case.
    std::optional<Name> find(std::string_view name) const;
    std::size_t undecoded() const { return undecoded_; }  // names hivex could not decode, left out
    const std::string& fault() const { return fault_; }    // why the list could not be read

   private:
    friend class HiveNameIndex;
    struct Entry {
      std::size_t handle;
      std::uint32_t offset;
      std::uint32_t length;
    };
    void add(std::string_view name, std::size_t handle);  // keeps the order of byHash_
    // The first reading: names go in as listed, then filled() sorts once.
    void fill(std::string_view name, std::size_t handle);
    void filled();
    void remove(std::string_view name);
    // Where the first entry of that name is, removed ones passed over.
    std::optional<std::size_t> indexOf(std::string_view name) const;

    // Up to this many names are compared one by one; more are looked up.
    static constexpr std::size_t kLinearLookUp = 8;

    std::string text_;  // the names one after another
    std::vector<Entry> entries_;
    // (hash of the folded name, entry), sorted: equal names keep their
    // order. Empty while the names are few.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byHash_;
    std::size_t undecoded_ = 0;
    std::string fault_;
  };

  const Names& subkeys(hive_h* h, std::size_t node);
  const Names& values(hive_h* h, std::size_t node);

  // A subkey just added below `parent`.
  void subkeyAdded(std::size_t parent, std::string_view name, std::size_t node);
  // A subkey just deleted below `parent`. hivex never gives a freed cell
  // out again, so the deleted keys' own entries can stay: no lookup reaches
  // them any more.
  void subkeyRemoved(std::size_t parent, std::string_view name);
  void forgetValues(std::size_t node);
  void clear();

 private:
  // Node-based: a key's names stay where they are while others are added.
  using Table = std::unordered_map<std::size_t, Names>;
  const Names& lookUp(Table& table, hive_h* h, std::size_t node, bool subkeys);

  std::mutex lock_;
  Table subkeys_;
  Table values_;
};

}  // namespace kv::platform
