#include "platform/restart_operations.h"

#include "platform/text_codec.h"

namespace kv::platform {
namespace {

constexpr std::string_view kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr std::string_view kValueName = "PendingFileRenameOperations";
constexpr std::string_view kNtPrefix = "\\??\\";

// The list keeps its empty strings (they mark deletions), so it is split by
// hand rather than read as an ordinary multi-string.
std::vector<std::string> rawStrings(const std::vector<std::uint8_t>& data) {
  std::vector<std::string> out;
  std::u16string current;
  // Every two bytes form one little-endian UTF-16 unit, and each zero unit ends a string. An odd
  // last byte and any units after the last zero are dropped.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c != 0) {
      current += c;
      continue;
    }
    out.push_back(utf16ToUtf8(current));
    current.clear();
  }
  // The list ends with an extra terminator, which reads as one empty string.
  if (!out.empty() && out.size() % 2 == 1 && out.back().empty()) out.pop_back();
  return out;
}

std::vector<std::uint8_t> rawData(const std::vector<std::string>& strings) {
  std::vector<std::uint8_t> out;
  for (const auto& s : strings) {
    const auto bytes = utf8ToUtf16LeBytes(s);
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 0});
  return out;
}

std::string ntPath(std::string_view winPath) {
  if (winPath.rfind(kNtPrefix, 0) == 0) return std::string(winPath);
  if (winPath.rfind("\\\\?\\", 0) == 0) winPath.remove_prefix(4);
  return std::string(kNtPrefix) + std::string(winPath);
}

std::string win32Path(std::string_view path) {
  if (!path.empty() && path.front() == '!') path.remove_prefix(1);  // "replace existing" mark
  if (path.rfind(kNtPrefix, 0) == 0) path.remove_prefix(kNtPrefix.size());
  return std::string(path);
}

void append(Registry& reg, const std::string& from, const std::string& to) {
  std::vector<std::string> strings;
  if (auto existing = reg.value(RegRoot::LocalMachine, kSessionManager, kValueName)) {
    const auto old = rawStrings(existing->data);
    // Pairs whose source is empty are dropped, and an unpaired last string is ignored, before the
    // new pair is appended.
    for (std::size_t i = 0; i + 1 < old.size(); i += 2)
      if (!old[i].empty()) strings.insert(strings.end(), {old[i], old[i + 1]});
  }
  strings.push_back(from);
  strings.push_back(to);
  reg.setValue(RegRoot::LocalMachine, kSessionManager, {std::string(kValueName), REG_MULTI_SZ_T, rawData(strings)});
}

}  // namespace

std::vector<std::pair<std::string, std::string>> pendingRestartOperations(const Registry& reg) {
  std::vector<std::pair<std::string, std::string>> out;
  auto existing = reg.value(RegRoot::LocalMachine, kSessionManager, kValueName);
  if (!existing) return out;
  const auto strings = rawStrings(existing->data);
  for (std::size_t i = 0; i + 1 < strings.size(); i += 2)
    out.emplace_back(win32Path(strings[i]), win32Path(strings[i + 1]));
  return out;
}

void scheduleDeleteAtRestart(Registry& reg, std::string_view winPath) { append(reg, ntPath(winPath), ""); }

void scheduleMoveAtRestart(Registry& reg, std::string_view fromWinPath, std::string_view toWinPath) {
  // Without the "!" mark Windows does not replace an existing target.
  append(reg, ntPath(fromWinPath), ntPath(toWinPath));
}

}  // namespace kv::platform
