/*
 * Turns the numbers and texts a scan reports into display strings. The functions are stateless,
 * and the phase texts come from config::Message.
 */
#include "core/scan_progress_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/messages.h"
#include "scan/scan_thread.h"

namespace kv::core {
namespace {

// Phases other operations than the scan show.
constexpr int kPhaseDownloadFolders = 6;
// These share one switch with the scan's phase constants, so an equal value would not compile.
constexpr int kPhaseRecoveryRead = 7;

std::string phaseText(int phase) {
  switch (phase) {
    case scan::kPhaseSpyware: return config::Message("Progress1");
    case scan::kPhaseUsageTracks: return config::Message("Progress3");
    case kPhaseDownloadFolders: return config::Message("Progress2");
    case kPhaseRecoveryRead: return config::Message("RecoveryRead");
    default: return {};
  }
}

}  // namespace

std::string scanStatusText(int phase, int position, int maximum, const std::string& product,
                           const std::string& ruleId, bool verbose) {
  std::string text = phaseText(phase);
  // A phase without text stays empty even when a product is named; without a product only the
  // phase text shows.
  if (text.empty() || product.empty()) return text;
  // Position 3 of 120 for "Foo" gives "<phase text> (3/120: Foo)"; in verbose mode with rule "12"
  // it gives "(3/120: Foo; $12)".
  text += " (" + std::to_string(position) + "/" + std::to_string(maximum) + ": " + product;
  if (verbose && !ruleId.empty()) text += "; $" + ruleId;
  return text + ")";
}

std::string remainingTimeText(double seconds) {
  // An estimate from a scan that has barely started can be far off.
  constexpr double kLongest = 100.0 * 3600;
  // NaN or infinity counts as 0, and the value is held between 0 and 100 hours before rounding.
  const long total = std::lround(std::isfinite(seconds) ? std::clamp(seconds, 0.0, kLongest) : 0.0);
  char text[32];
  // Exactly 3600 seconds still shows "60:00", while 3661 shows "1: 01:01".
  if (total <= 3600) std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
  else std::snprintf(text, sizeof text, "%ld: %02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

int progressPercent(int position, int maximum) {
  if (maximum <= 0) return 0;
  // A position past the maximum stops at 100; 1 of 3 gives 33.
  return static_cast<int>(std::lround(std::min(100.0, 100.0 * position / maximum)));
}

}  // namespace kv::core
