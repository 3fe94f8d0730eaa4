/*
 * Finds the dates of the installed main and beta rules. For each, the release date recorded in
 * downloaded.ini is compared with the day its package file in the updates folder was last written,
 * and the later one wins. detectionDateText turns the pair into the message shown.
 */
#include "update/detection_date.h"

#include <chrono>

#include "config/messages.h"
#include "update/installed_rules.h"

namespace kv::update {
namespace {

namespace fs = std::filesystem;

struct PackageNames {
  const char* sba;
  const char* zip;
};
constexpr PackageNames kMain{"includes.sba", "includes.zip"};
constexpr PackageNames kBeta{"includesb.sba", "includesb.zip"};

// The modification time as a UTC calendar day, yyyy-mm-dd. It is empty when the time cannot be
// read, for example when the file is missing.
std::string fileDay(const fs::path& file) {
  std::error_code ec;
  const auto written = fs::last_write_time(file, ec);
  if (ec) return {};
  const std::chrono::year_month_day day(
      std::chrono::floor<std::chrono::days>(std::chrono::file_clock::to_sys(written)));
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}

std::string packageDate(const fs::path& root, const PackageNames& names) {
  std::string released = installedReleaseDate(root, names.sba);
  if (released.empty()) released = installedReleaseDate(root, names.zip);
  const fs::path updates = root / kUpdatesFolder;
  std::error_code ec;
  // The .sba file wins when it exists. Otherwise the .zip path is used even if it is missing,
  // which gives an empty day.
  const fs::path package = fs::exists(updates / names.sba, ec) ? updates / names.sba : updates / names.zip;
  // Zero-padded yyyy-mm-dd strings sort like the dates they hold, and an empty string sorts before
  // any of them. So max picks the later date, or the only known one.
  return std::max(released, fileDay(package));
}

}  // namespace

DetectionDates detectionDates(const fs::path& root) { return {packageDate(root, kMain), packageDate(root, kBeta)}; }

std::string detectionDateText(const DetectionDates& dates) {
  if (dates.main.empty() && dates.beta.empty()) return config::Message("LastDetectionUpdateNotThere");
  if (dates.beta > dates.main) return config::Message("LastDetectionUpdate") + " (beta): " + dates.beta;
  return config::Message("LastDetectionUpdate") + ": " + dates.main;
}

}  // namespace kv::update
