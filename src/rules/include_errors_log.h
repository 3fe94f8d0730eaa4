// "Logs/Include errors.log" in the data folder: one line per rule of an
// unknown kind, or of a known kind with too few fields.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

struct UnknownRule {
  std::string ruleFile;
  std::string product;
  std::vector<std::string> fields;  // as the line gave them
  std::string ruleId;
};

// "<date> <time> <file> | <product> (<field 0>) [$<rule ID>]"; the part in
// parentheses only when the rule has a field. Local time as
// "YYYY-MM-DD hh:mm:ss".
std::string formatIncludeError(const UnknownRule& rule, std::chrono::system_clock::time_point when);

class IncludeErrorsLog {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  explicit IncludeErrorsLog(
      std::filesystem::path dataFolder, Clock clock = [] { return std::chrono::system_clock::now(); });

  // Appends the line, creating the folder and the file when missing.
  // Throws std::runtime_error naming the file when it cannot be written.
  void append(const UnknownRule& rule);
  std::filesystem::path path() const;

 private:
  std::filesystem::path dataFolder_;
  Clock clock_;
};

}  // namespace kv::rules
