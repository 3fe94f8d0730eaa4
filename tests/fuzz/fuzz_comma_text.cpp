// Any bytes as comma text and as a parameter list. Besides staying inside its
// buffers, splitting what joining wrote must give the same fields back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/comma_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> fields = kv::rules::splitCommaText(text);
  if (kv::rules::splitCommaText(kv::rules::joinCommaText(fields)) != fields) __builtin_trap();
  const std::vector<std::string> entries = kv::rules::splitParameterList(text);
  // One empty entry joins to an empty list, which has no entries.
  if (entries != std::vector<std::string>{""} &&
      kv::rules::splitParameterList(kv::rules::joinParameterList(entries)) != entries)
    __builtin_trap();
  return 0;
}
