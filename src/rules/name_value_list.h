// An ordered list of name=value entries, such as a rule file's header or its
// descriptions per language. Names may repeat; lookups take the first and
// compare names without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::rules {

using NameValueList = std::vector<std::pair<std::string, std::string>>;

// The value of the first entry named `name`, empty when there is none.
std::string valueOf(const NameValueList& list, std::string_view name);

}  // namespace kv::rules
