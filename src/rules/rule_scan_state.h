// The state kept while the lines of rule files are processed. Everything but
// the capture list starts afresh with every file.
#pragma once

#include <string>
#include <vector>

#include "rules/name_value_list.h"

namespace kv::rules {

inline constexpr std::string_view kUnknownProduct = "Unknown";

struct RuleScanState {
  std::string product{kUnknownProduct};
  std::string ruleId;
  int rulesInProduct = 0;
  int skipCounter = 0;      // rule lines still to skip
  int pendingSkip = 0;      // the current rule's "skipcount"
  bool hit = false;         // the current rule produced a result or its condition held
  NameValueList extraInfo;  // of the current rule's results, starting with "Product"
  // Regular-expression groups of the last hit, for "<$REGMATCHn>". Kept
  // across files of a scan, emptied at each product header.
  std::vector<std::string> captures;

  void StartFile() {
    product = kUnknownProduct;
    ruleId.clear();
    rulesInProduct = 0;
    skipCounter = 0;
    pendingSkip = 0;
    hit = false;
    extraInfo.clear();
  }
};

}  // namespace kv::rules
