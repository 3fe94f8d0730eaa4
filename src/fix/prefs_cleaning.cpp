/*
 * Cleans a browser preference file: lines are compared in upper case, typed-address history lines
 * are dropped, and a line that turns the mail start page off is added when none exists.
 * PrefsNeedCleaning and CleanedPrefs share the same two tests, so cleaning is asked for exactly
 * when CleanedPrefs would change the lines. CleanPrefsFile reads, splits, tests and rewrites the
 * file.
 */
#include "fix/prefs_cleaning.h"

#include <algorithm>
#include <cctype>

#include "platform/file_ops.h"

namespace kv::fix {
namespace {

constexpr std::string_view kTypedAddress = "USER_PREF(\"BROWSER.URL_HISTORY.URL_";
constexpr std::string_view kMailStartPageOff = "USER_PREF(\"MAILNEWS.START_PAGE.ENABLED\", FALSE);";
constexpr std::string_view kMailStartPageLine = "user_pref(\"mailnews.start_page.enabled\", false);";
// Preference files are a few hundred kilobytes at most.
constexpr std::uint64_t kMaxPrefsSize = 16u << 20;

std::string upper(std::string_view text) {
  std::string out(text);
  // Each byte passes through unsigned char so bytes above 127 are valid toupper arguments.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

bool isTypedAddress(const std::string& line) { return upper(line).find(kTypedAddress) != std::string::npos; }
bool isMailStartPageOff(const std::string& line) { return upper(line).find(kMailStartPageOff) != std::string::npos; }

}  // namespace

bool PrefsNeedCleaning(const std::vector<std::string>& lines) {
  return std::none_of(lines.begin(), lines.end(), isMailStartPageOff) ||
         std::any_of(lines.begin(), lines.end(), isTypedAddress);
}

std::vector<std::string> CleanedPrefs(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(out), [](const std::string& line) { return !isTypedAddress(line); });
  // The added line goes last, after every kept line.
  if (std::none_of(lines.begin(), lines.end(), isMailStartPageOff)) out.emplace_back(kMailStartPageLine);
  return out;
}

StepOutcome CleanPrefsFile(const platform::DriveMap& drives, std::string_view path) {
  const platform::FileOps files(drives);
  const auto content = files.readFile(path, kMaxPrefsSize);
  if (!content) return StepOutcome::refused(content.error().message());
  std::vector<std::string> lines;
  std::string line;
  // One CRLF line anywhere makes every written line CRLF; a last line without a break is kept and
  // gains one on writing.
  bool crlf = false;
  for (const std::uint8_t byte : content.value()) {
    if (byte != '\n') {
      line += static_cast<char>(byte);
      continue;
    }
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      crlf = true;
    }
    lines.push_back(std::move(line));
    line.clear();
  }
  if (!line.empty()) lines.push_back(std::move(line));
  // A file that needs nothing is reported as refused, not done, and is left unwritten.
  if (!PrefsNeedCleaning(lines)) return StepOutcome::refused("the preference file " + std::string(path) + " needs no cleaning");
  std::string text;
  for (const std::string& kept : CleanedPrefs(lines)) text += kept + (crlf ? "\r\n" : "\n");
  if (const auto written = files.replaceFile(path, text); !written) return StepOutcome::refused(written.error().message());
  return StepOutcome::done();
}

}  // namespace kv::fix
