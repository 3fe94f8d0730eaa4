// The values of one registry key, read once and asked by name: lists that
// take a dozen fields from each key read it once rather than a dozen times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reg_types.h"

namespace kv::tools {

class KeyValues {
 public:
  explicit KeyValues(std::vector<platform::RegValue> values) : values_(std::move(values)) {}

  // A plain or expandable string; empty for a value of another type or none.
  std::string text(std::string_view name) const;
  // A DWORD; 0 for a value of another type or none.
  std::uint32_t number(std::string_view name) const;
  // A multi-string's lines; a plain string as one line.
  std::vector<std::string> lines(std::string_view name) const;

 private:
  const platform::RegValue* find(std::string_view name) const;

  std::vector<platform::RegValue> values_;
};

}  // namespace kv::tools
