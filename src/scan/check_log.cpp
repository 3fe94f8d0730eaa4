/*
 * Builds the check log's file name from an optional local-time stamp and writes one timestamped
 * line per call, reopening the file each time so that only the first write can truncate it.
 */
#include "scan/check_log.h"

#include <fstream>

#include "platform/local_time_text.h"

namespace kv::scan {
namespace fs = std::filesystem;

std::string logTimeStamp(std::time_t now) { return platform::localTimeText(now, "%y%m%d-%H%M"); }

std::string checkLogName(bool dated, std::time_t now, std::string_view extension) {
  return (dated ? "Checks." + logTimeStamp(now) : std::string("Checks")) + std::string(extension);
}

CheckLog::CheckLog(const fs::path& logFolder, bool dated, bool fresh, std::time_t now)
    : file_(logFolder / "Logs" / checkLogName(dated, now, ".log")), fresh_(fresh) {}

void CheckLog::write(std::string_view text) {
  if (file_.empty()) return;
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  std::ofstream out(file_, fresh_ ? std::ios::trunc | std::ios::binary : std::ios::app | std::ios::binary);
  // From here on every line appends, so a fresh log is emptied once per CheckLog and not on every
  // write.
  fresh_ = false;
  out << platform::localTimeText(std::time(nullptr), "%d.%m.%Y %H:%M:%S") << " - " << text << "\r\n";
}

}  // namespace kv::scan
