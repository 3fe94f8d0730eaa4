// host=address pairs in the order they were added, with a case-insensitive
// index by host name: the lists of hosts a hosts file maps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv::platform {

struct HostEntry {
  std::string host;
  std::string address;
  bool operator==(const HostEntry&) const = default;
};

class HostList {
 public:
  // A host may be added more than once (a file can map it twice).
  void add(std::string host, std::string address);
  void clear();

  // Host names compare without regard to case.
  bool contains(std::string_view host) const;
  // The address of the host's first entry; nullptr when it has none.
  const std::string* addressOf(std::string_view host) const;

  const std::vector<HostEntry>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<HostEntry> entries_;
  std::unordered_map<std::string, std::size_t> first_;  // folded host -> index of its first entry
};

}  // namespace kv::platform
