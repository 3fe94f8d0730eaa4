#include "rules/include_errors_log.h"

#include <ctime>
#include <fstream>
#include <stdexcept>

namespace kv::rules {
namespace {

constexpr const char* kLogsFolder = "Logs";
constexpr const char* kLogFile = "Include errors.log";

std::string localTimestamp(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

std::string formatIncludeError(const UnknownRule& rule, std::chrono::system_clock::time_point when) {
  std::string line = localTimestamp(when) + " " + rule.ruleFile + " | " + rule.product;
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
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << formatIncludeError(rule, clock_()) << "\n";
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace kv::rules
