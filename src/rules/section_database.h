// A database read from INI sections, one item per section in file order,
// found by the section's name without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/ansi_case.h"

namespace kv::rules {

template <class Item, std::string Item::*Key>
class SectionDatabase {
 public:
  const std::vector<Item>& Items() const { return items_; }

  const Item* Find(std::string_view key) const {
    for (const auto& item : items_) {
      if (equalsAnsiNoCase(item.*Key, key)) return &item;
    }
    return nullptr;
  }

 protected:
  std::vector<Item> items_;
};

}  // namespace kv::rules
