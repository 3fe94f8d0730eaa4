// The scan's check log: one line at a time, each stamped with the local time,
// into "Logs/" of the log folder. The file is opened for every line so a
// crash loses nothing; write errors are passed over.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace kv::scan {

class CheckLog {
 public:
  CheckLog() = default;  // writes nothing
  // "Checks.yymmdd-hhnn.log" with `dated`, else "Checks.log"; `fresh`
  // starts the file afresh at the first line.
  CheckLog(const std::filesystem::path& logFolder, bool dated, bool fresh, std::time_t now);

  bool enabled() const { return !file_.empty(); }
  const std::filesystem::path& file() const { return file_; }
  void write(std::string_view text);

 private:
  std::filesystem::path file_;
  bool fresh_ = false;
};

// The local time as "yymmdd-hhnn", as dated log names carry it.
std::string logTimeStamp(std::time_t now);
// "Checks." + logTimeStamp + extension, or "Checks" + extension.
std::string checkLogName(bool dated, std::time_t now, std::string_view extension);

}  // namespace kv::scan
