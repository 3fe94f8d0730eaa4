// The collectors of deferred rules: CLSID, Interface and Typelib rules are
// read with their file but evaluated in one pass per kind after all files.
// Each entry is the product name in double quotes, a comma and the rule's
// fields as comma text.
#pragma once

#include <string>
#include <vector>

namespace kv::rules {

struct TParseParams {
  std::vector<std::string> CLSIDRules;
  std::vector<std::string> InterfaceRules;
  std::vector<std::string> TypelibRules;
};

}  // namespace kv::rules
