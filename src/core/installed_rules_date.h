// How old the installed rules are: the release dates that the updater
// records in "Updates/downloaded.ini" beside the packages it fetched, and
// the date of the rule files shipped with the program.
#pragma once

#include <filesystem>
#include <string>

namespace kv::core {

struct DetectionDates {
  std::string main;  // yyyy-mm-dd, empty when no update is installed
  std::string beta;
};

// For each of the main and beta packages, the later of the recorded release
// date and the package file's date. `folder` holds "Updates".
DetectionDates installedDetectionDates(const std::filesystem::path& folder);
// "Last detection update: <date>" (" (beta): " when the beta rules are
// newer), or the message that no update is installed.
std::string detectionDateText(const DetectionDates& dates);
// The date of the newest rule file in `includes`; empty without any.
std::string shippedRulesDate(const std::filesystem::path& includes);

}  // namespace kv::core
