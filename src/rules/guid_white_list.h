// The protected class IDs ("Includes\GUIDWhite.tvs"): lines "class ID=text";
// the COM checks never report a class listed here.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ansi_case.h"

namespace kv::rules {

class ClassIdWhiteList {
 public:
  // Replaces the protected class IDs with those of `lines`. A line without
  // "=" protects nothing.
  void Load(const std::vector<std::string>& lines);
  // Compared without regard to case.
  bool Protects(std::string_view classId) const;

 private:
  std::set<std::string, AnsiNoCaseLess> ids_;
};

}  // namespace kv::rules
