// Starting a scan from the session: what the main window's scan action
// gives the scan thread, and what it does with the thread's events.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/session.h"

namespace kv::core {

inline constexpr const char* kMainRuleFile = "Tarvexs.tvi";

// Why no scan started; empty when one did.
struct ScanRefusal {
  std::string reason;
};

// What a window follows of a running scan. Each runs on the main thread after
// the session has done its own part with the event; a run without a window
// leaves them all empty.
struct ScanObserver {
  std::function<void(int kind, int position, int maximum)> progress;
  std::function<void(int kind, const std::string& text)> statusText;
  std::function<void(const std::string& ruleId)> ruleId;
  std::function<void(int phase)> phase;
  // The node the results tree has just shown the item under.
  std::function<void(scan::ResultsTree::NodeId node)> resultShown;
  // After the end-of-scan handling.
  std::function<void()> finished;
  // Shows a warning of the scan; without it the warning is noted in the
  // session's warnings.
  std::function<void(const std::string& text)> warning;
};

// The names of the checked rule files, as the reports mark them in use.
std::vector<std::string> usedRuleFiles(const Session& s);

// Frees a previous scan and starts a new one in `s.scan`. Refused when the
// program folder has no "Includes/Tarvexs.tvi" or it cannot be read whole;
// the reason names the file and what is wrong with it.
std::optional<ScanRefusal> startScan(Session& s, ScanObserver observer = {});

}  // namespace kv::core
