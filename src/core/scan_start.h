// What a scan started from the session reads beside the session's fields:
// the main rule file it needs and the rule files the reports mark in use.
// The scan itself starts through core/session_operations.h.
#pragma once

#include <string>
#include <vector>

#include "core/session.h"

namespace kv::core {

inline constexpr const char* kMainRuleFile = "Tarvexs.tvi";

// The names of the checked rule files, as the reports mark them in use.
std::vector<std::string> usedRuleFiles(const Session& s);

}  // namespace kv::core
