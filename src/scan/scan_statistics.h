// "Statistics.ini" in the data folder: per product, when it was last found
// and removed and how often. One section per product name.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/report_dates.h"

namespace kv::scan {

struct ProductStatistics {
  std::string product;
  int countFound = 0;
  std::optional<TimePoint> lastFound;  // local midnight of the day
  int countRemoved = 0;
  std::optional<TimePoint> lastRemoved;
};

class ScanStatistics {
 public:
  using Clock = std::function<TimePoint()>;

  explicit ScanStatistics(
      const std::filesystem::path& dataFolder, Clock clock = [] { return std::chrono::system_clock::now(); });

  // Writes today's date ("LastFound", "LastFoundNX": local midnight as
  // seconds since 1970) and the count plus one ("CountFound") into the
  // section of the trimmed product name; likewise "...Removed". Throw
  // config::IniReadError or platform::FileWriteError naming the file.
  void RecordFound(std::string_view product) const;
  void RecordRemoved(std::string_view product) const;

  // Every section, sorted by name (ignoring case). A date comes from the
  // "NX" key when present, else from the date key.
  std::vector<ProductStatistics> Entries() const;
  // Erases every section.
  void Reset() const;

  const std::filesystem::path& file() const { return file_; }

 private:
  void record(std::string_view product, std::string_view event) const;

  std::filesystem::path file_;
  Clock clock_;
};

// The statistics view's texts: counts below 1 as "-", dates as
// "yyyy-mm-dd", a missing date empty.
std::string statisticsCountText(int count);
std::string statisticsDateText(const std::optional<TimePoint>& date);

}  // namespace kv::scan
