/*
 * Builds each key text by writing its byte table as upper-case hexadecimal digits.
 */
#include "rules/rule_file_keys.h"

#include "platform/hex_text.h"

namespace kv::rules::keys {

std::string ruleFileKeyText() { return platform::upperHex(kRuleFileKeyTable); }
std::string listFileKeyText() { return platform::upperHex(kListFileKeyTable); }

}  // namespace kv::rules::keys
