// What the window shows of a running scan, worked out from the numbers and
// texts the scan reports: the status bar's main text, the time left and the
// progress bar's share.
#pragma once

#include <string>

namespace kv::core {

// The phase's text ("Progress1" while spyware is looked for, "Progress3"
// for usage tracks, ...), followed, when a product is being checked, by
// " (position/maximum: product)", with "; $" and the rule ID inside the
// brackets when `verbose` and one is known. Empty for a phase without text.
std::string scanStatusText(int phase, int position, int maximum, const std::string& product,
                           const std::string& ruleId, bool verbose);

// Seconds left as "nn:ss" up to an hour, "h: nn:ss" above; never below 0.
std::string remainingTimeText(double seconds);

// min(100, position / maximum x 100), rounded; 0 without a maximum.
int progressPercent(int position, int maximum);

}  // namespace kv::core
