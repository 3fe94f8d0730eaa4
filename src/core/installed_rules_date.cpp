/*
 * Works out how current the installed detection rules are from two sources. One is the release
 * dates the updater records per package in "Updates/downloaded.ini". The other is the modification
 * dates of the package files themselves. Each package takes the later of the two, and the text
 * shown prefers the beta date only when it is strictly newer. Before any update is installed,
 * shippedRulesDate gives the newest date among the program's own rule files.
 */
#include "core/installed_rules_date.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>

#include "config/ini_file.h"
#include "config/messages.h"
#include "platform/text_codec.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

constexpr const char* kUpdatesFolder = "Updates";
constexpr const char* kDownloadedFile = "downloaded.ini";

// The package names of one kind of rules, the newer form first.
struct Package {
  // Also the section name under which the updater records the package's "ReleaseDate".
  const char* packed;
  const char* zipped;
};
constexpr Package kMainPackage{"includes.sba", "includes.zip"};
constexpr Package kBetaPackage{"includesb.sba", "includesb.zip"};
constexpr std::array kRuleExtensions{".tvi", ".uti"};

// yyyy-mm-dd of a file's modification time in local time; empty when the
// file is missing.
std::string fileDate(const fs::path& file) {
  std::error_code ec;
  // The error_code overload turns a missing or unreadable file into an empty date instead of an
  // exception.
  const auto written = fs::last_write_time(file, ec);
  if (ec) return {};
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
  std::tm local{};
  localtime_r(&seconds, &local);
  std::array<char, 16> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%d", &local);
  return text.data();
}

std::string packageDate(const config::IniFile& downloaded, const fs::path& updates, const Package& package) {
  // The record for the packed package wins; the zipped package's record is used only when the
  // packed one gives no date.
  std::string released = downloaded.read(package.packed, "ReleaseDate").value_or("");
  if (released.empty()) released = downloaded.read(package.zipped, "ReleaseDate").value_or("");
  std::string fileDated = fileDate(updates / package.packed);
  if (fileDated.empty()) fileDated = fileDate(updates / package.zipped);
  // Both are yyyy-mm-dd, so the later one is the greater text.
  return std::max(released, fileDated);
}

}  // namespace

DetectionDates installedDetectionDates(const fs::path& folder) {
  const fs::path updates = folder / kUpdatesFolder;
  config::IniFile downloaded;
  try {
    // On a read error `downloaded` stays an empty file, so every lookup in packageDate yields no
    // recorded date.
    downloaded = config::loadIniFile(updates / kDownloadedFile);
  } catch (const config::IniReadError&) {
    // Unreadable records leave only the packages' own dates.
  }
  return {packageDate(downloaded, updates, kMainPackage), packageDate(downloaded, updates, kBetaPackage)};
}

std::string detectionDateText(const DetectionDates& dates) {
  if (dates.main.empty() && dates.beta.empty()) return config::Message("LastDetectionUpdateNotThere");
  const std::string label = config::Message("LastDetectionUpdate");
  // Beta is named only when strictly newer; equal dates report the main rules. With main empty and
  // beta set, beta wins, because any date is greater than "".
  if (dates.beta > dates.main) return label + " (beta): " + dates.beta;
  return label + ": " + dates.main;
}

std::string shippedRulesDate(const fs::path& includes) {
  std::string newest;
  std::error_code ec;
  // Non-recursive; a missing folder or an error during iteration just ends the loop, leaving the
  // newest date found so far.
  for (fs::directory_iterator it(includes, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string extension = it->path().extension().string();
    const bool ruleFile = std::any_of(kRuleExtensions.begin(), kRuleExtensions.end(), [&](const char* e) {
      // Extensions are matched without regard to case, so ".TVI" counts as a rule file.
      return platform::equalsNoCase(extension, e);
    });
    if (ruleFile) newest = std::max(newest, fileDate(it->path()));
  }
  return newest;
}

}  // namespace kv::core
