/*
 * Appends CRLF-ended lines to the immunize log: entries prefixed with the immunizer's class name
 * and ":", and a thirty-dash separator that starts a debug run.
 */
#include "immunize/immunize_log.h"

#include <fstream>
#include <string>
#include <system_error>

namespace kv::immunize {

namespace {

void appendLine(const std::filesystem::path& log, std::string_view line) {
  // An empty path turns logging off.
  if (log.empty()) return;
  std::error_code ec;
  // Folder creation errors go into ec and are dropped. A stream that cannot open simply writes
  // nothing.
  if (log.has_parent_path()) std::filesystem::create_directories(log.parent_path(), ec);
  // Opened in binary mode so that "\r\n" is written as it stands.
  std::ofstream out(log, std::ios::binary | std::ios::app);
  out << line << "\r\n";
}

}  // namespace

void appendImmunizeLog(const std::filesystem::path& log, std::string_view className, std::string_view text) {
  appendLine(log, std::string(className) + ":" + std::string(text));
}

void startImmunizeLog(const std::filesystem::path& log) { appendLine(log, std::string(30, '-')); }

}  // namespace kv::immunize
