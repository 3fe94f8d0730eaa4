/*
 * Answers typed lookups on one key's values held in memory. Each accessor takes the first value
 * whose name matches without regard to case, and converts it only when its registry type fits,
 * giving an empty or zero result otherwise.
 */
#include "tools/key_values.h"

#include "platform/text_codec.h"

namespace kv::tools {

using platform::RegValue;

const RegValue* KeyValues::find(std::string_view name) const {
  for (const RegValue& value : values_)
    if (platform::equalsNoCase(value.name, name)) return &value;
  return nullptr;
}

std::string KeyValues::text(std::string_view name) const {
  const RegValue* value = find(name);
  // A value of the wrong type is treated like a missing one.
  if (!value || (value->type != platform::REG_SZ_T && value->type != platform::REG_EXPAND_SZ_T)) return {};
  return platform::regDataAsString(value->data);
}

std::uint32_t KeyValues::number(std::string_view name) const {
  const RegValue* value = find(name);
  if (!value || value->type != platform::REG_DWORD_T) return 0;
  return static_cast<std::uint32_t>(platform::regDataAsNumber(*value).value_or(0));
}

std::vector<std::string> KeyValues::lines(std::string_view name) const {
  const RegValue* value = find(name);
  if (!value) return {};
  if (value->type == platform::REG_MULTI_SZ_T) return platform::regDataAsMultiString(value->data);
  if (value->type == platform::REG_SZ_T || value->type == platform::REG_EXPAND_SZ_T) {
    std::string line = platform::regDataAsString(value->data);
    // An empty plain string gives no lines, not one empty line.
    if (!line.empty()) return {std::move(line)};
  }
  return {};
}

}  // namespace kv::tools
