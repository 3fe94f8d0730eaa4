#include "rules/rule_file_keys.h"

#include "rules/hex_text.h"

namespace kv::rules::keys {

std::string ruleFileKeyText() { return upperHex(kRuleFileKeyTable); }
std::string listFileKeyText() { return upperHex(kListFileKeyTable); }

}  // namespace kv::rules::keys
