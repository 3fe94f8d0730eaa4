/*
 * Stores entries in insertion order and maps each case-folded host to its first entry's index,
 * which addressOf follows.
 */
#include "platform/hosts_list.h"

#include "platform/text_codec.h"

namespace kv::platform {

void HostList::add(std::string host, std::string address) {
  // try_emplace keeps an existing index, so a duplicate host still resolves to its first entry.
  first_.try_emplace(platform::foldCase(host), entries_.size());
  entries_.push_back({std::move(host), std::move(address)});
}

void HostList::clear() {
  entries_.clear();
  first_.clear();
}

bool HostList::contains(std::string_view host) const { return first_.contains(platform::foldCase(host)); }

const std::string* HostList::addressOf(std::string_view host) const {
  const auto found = first_.find(platform::foldCase(host));
  return found == first_.end() ? nullptr : &entries_[found->second].address;
}

}  // namespace kv::platform
