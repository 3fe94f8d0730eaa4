// The date of the installed detection rules as the window and "--version"
// show it, from what the updater leaves: the release dates in
// "Updates/downloaded.ini" and the dates of the package files.
#pragma once

#include <filesystem>
#include <string>

namespace kv::update {

struct DetectionDates {
  std::string main;  // yyyy-mm-dd, or empty
  std::string beta;
};

// For each of the main and the beta rules: the later of the release date
// recorded for its package (the ".sba" section first, else the ".zip" one)
// and the day its package file in "Updates" was written. `root` is where the
// program reads its rules from (installedRulesRoot).
DetectionDates detectionDates(const std::filesystem::path& root);

// "Last detection update: <date>", with " (beta)" before the colon and the
// beta date when that one is later; the "none installed" text when both
// dates are empty.
std::string detectionDateText(const DetectionDates& dates);

}  // namespace kv::update
