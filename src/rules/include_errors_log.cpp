/*
 * Formats one log line per rejected rule and appends it to the data folder's log, with an
 * injectable clock for the timestamp.
 */
#include "rules/include_errors_log.h"

#include <ctime>
#include <fstream>

#include "platform/local_time_text.h"
#include "rules/rule_error.h"

namespace kv::rules {
namespace {

constexpr const char* kLogsFolder = "Logs";
constexpr const char* kLogFile = "Include errors.log";

std::string localTimestamp(std::chrono::system_clock::time_point when) {
  return platform::localTimeText(when, "%Y-%m-%d %H:%M:%S");
}

}  // namespace

std::string formatIncludeError(const UnknownRule& rule, std::chrono::system_clock::time_point when) {
  std::string line = localTimestamp(when) + " " + rule.ruleFile + " | " + rule.product;
  // Only the first field goes into the line.
  if (!rule.fields.empty()) line += " (" + rule.fields.front() + ")";
  line += " [$" + rule.ruleId + "]";
  return line;
}

IncludeErrorsLog::IncludeErrorsLog(std::filesystem::path dataFolder, Clock clock)
    : dataFolder_(std::move(dataFolder)), clock_(std::move(clock)) {}

std::filesystem::path IncludeErrorsLog::path() const { return dataFolder_ / kLogsFolder / kLogFile; }

void IncludeErrorsLog::append(const UnknownRule& rule) {
  const auto file = path();
  std::error_code ec;
  // A failure to create the folder is ignored here; it surfaces as the write failure below.
  std::filesystem::create_directories(file.parent_path(), ec);
  // Binary mode writes "\n" as is, with no CR added.
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << formatIncludeError(rule, clock_()) << "\n";
  // Checked after the write, so a file that failed to open throws as well.
  if (!out) throw RuleError("cannot write " + file.string(), file.string());
}

}  // namespace kv::rules
