// Starting a scan from the session: what the main window's scan action
// gives the scan thread, and what it does with the thread's events.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/session.h"

namespace kv::core {

inline constexpr const char* kMainRuleFile = "Tarvexs.tvi";

// Why no scan started; empty when one did.
struct ScanRefusal {
  std::string reason;
};

// Frees a previous scan and starts a new one in `s.scan`. Refused when the
// program folder has no "Includes/Tarvexs.tvi".
std::optional<ScanRefusal> startScan(Session& s);

}  // namespace kv::core
