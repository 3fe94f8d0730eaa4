// Rule IDs: 8 upper-case hexadecimal digits, either given by a "0x" prefix of
// the line or the CRC-32 of kind + ":TVIRule#" + the raw field text.
#pragma once

#include <string>
#include <string_view>

namespace kv::rules {

std::string computeRuleId(std::string_view kind, std::string_view rawFields);

}  // namespace kv::rules
