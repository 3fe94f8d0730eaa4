/*
 * Reads and updates the per-product statistics INI file in the data folder. Each record call loads
 * the whole file, bumps one count and the dates of one section, and saves it again, with the time
 * taken from the injected clock. Nothing is cached between calls. Entries loads the file once and
 * turns each section into a ProductStatistics, filling missing counts with 0 and missing dates
 * with nullopt.
 */
#include "scan/scan_statistics.h"

#include <algorithm>
#include <charconv>

#include "config/ini_file.h"
#include "platform/text_codec.h"

namespace kv::scan {
namespace {

constexpr std::string_view kFileName = "Statistics.ini";
constexpr std::string_view kFound = "Found";
constexpr std::string_view kRemoved = "Removed";

// Strips every byte up to and including the space from both ends, control characters too, so "
// Foo\t" becomes "Foo".
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

template <typename Number>
std::optional<Number> readNumber(const config::IniFile& ini, std::string_view section, const std::string& key) {
  const auto text = ini.read(section, key);
  if (!text) return std::nullopt;
  Number value{};
  // The whole value must be a number. "12x" or an empty value gives nullopt, which readCount turns
  // into 0.
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

std::optional<TimePoint> readDate(const config::IniFile& ini, std::string_view section, std::string_view event) {
  const std::string key = "Last" + std::string(event);
  // The "NX" key holds seconds since 1970 and wins; only without it is the local date text parsed.
  if (const auto seconds = readNumber<std::int64_t>(ini, section, key + "NX"))
    return TimePoint(std::chrono::seconds(*seconds));
  const auto text = ini.read(section, key);
  return text ? parseLocalDate(*text) : std::nullopt;
}

int readCount(const config::IniFile& ini, std::string_view section, std::string_view event) {
  return readNumber<int>(ini, section, "Count" + std::string(event)).value_or(0);
}

}  // namespace

ScanStatistics::ScanStatistics(const std::filesystem::path& dataFolder, Clock clock)
    : file_(dataFolder / kFileName), clock_(std::move(clock)) {}

void ScanStatistics::RecordFound(std::string_view product) const { record(product, kFound); }

void ScanStatistics::RecordRemoved(std::string_view product) const { record(product, kRemoved); }

void ScanStatistics::record(std::string_view product, std::string_view event) const {
  const std::string_view section = trimmed(product);
  // A product name made only of blanks writes nothing and leaves the file untouched.
  if (section.empty()) return;
  config::IniFile ini = config::loadIniFile(file_);
  const TimePoint now = clock_();
  const std::string name(event);
  // The old count is read before writing, so a section holding CountFound=3 ends with 4. A missing
  // or malformed count restarts at 1.
  const int count = readCount(ini, section, event);
  ini.write(section, "Last" + name, localDateText(now));
  // Both date keys come from the same instant. The NX key stores local midnight of that day, which
  // is what Entries reads back first.
  ini.write(section, "Last" + name + "NX", std::to_string(unixSeconds(localMidnight(now))));
  ini.write(section, "Count" + name, std::to_string(count + 1));
  config::saveIniFile(file_, ini);
}

std::vector<ProductStatistics> ScanStatistics::Entries() const {
  const config::IniFile ini = config::loadIniFile(file_);
  std::vector<ProductStatistics> entries;
  for (const auto& section : ini.sectionNames()) {
    ProductStatistics entry;
    entry.product = section;
    entry.countFound = readCount(ini, section, kFound);
    entry.lastFound = readDate(ini, section, kFound);
    entry.countRemoved = readCount(ini, section, kRemoved);
    entry.lastRemoved = readDate(ini, section, kRemoved);
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const ProductStatistics& a, const ProductStatistics& b) {
    // Names are compared case-folded, so "adware" sorts before "Beta".
    return platform::foldCase(a.product) < platform::foldCase(b.product);
  });
  return entries;
}

// Saving an empty file replaces every section at once.
void ScanStatistics::Reset() const { config::saveIniFile(file_, config::IniFile{}); }

// A count of 0 or a negative count reads "-".
std::string statisticsCountText(int count) { return count < 1 ? "-" : std::to_string(count); }

std::string statisticsDateText(const std::optional<TimePoint>& date) { return date ? localDateText(*date) : ""; }

}  // namespace kv::scan
