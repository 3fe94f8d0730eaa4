/*
 * Wraps the advanced-check component: the base class loads it with the export table below, in
 * which only AdvancedCheck is required, and each method looks its export up by name and answers
 * nullopt or false when it is missing. Texts go in as temporary zero-terminated copies, and the
 * environment text comes out through a buffer this code allocates.
 */
#include "rules/component_advcheck.h"

#include <cstring>
#include <vector>

#include "rules/component_abi.h"
#include "rules/component_file_names.h"

namespace kv::rules {

namespace {

// AdvancedCheckEx to GetFileMD5 are looked up but never called.
constexpr ExportEntry kAdvCheckExports[] = {
    {"AdvancedCheck", true},    {"FreeString", false},      {"GetEnvironmentSize", false},
    {"GetEnvironmentText", false}, {"AdvancedCheckEx", false}, {"SetMBoxHandle", false},
    {"GetMD5CacheCount", false}, {"GetMD5CacheItem", false}, {"GetFileMD5", false},
    {"SetDriveMap", false},     {"SetTargetFacts", false},  {"SetLogSink", false},
};

extern "C" {
using SetDriveMapFn = int (*)(const char* text);
using SetTargetFactsFn = int (*)(const char* text);
using SetLogSinkFn = void (*)(void (*sink)(const char* line));
}

}  // namespace

TTVXAdvCheckLibrary::TTVXAdvCheckLibrary(const std::filesystem::path& programFolder)
    : ComponentLibrary(programFolder, kAdvCheckComponent, kAdvCheckExports) {}

std::optional<bool> TTVXAdvCheckLibrary::AdvancedCheck(std::string_view path, std::string_view parameters) const {
  const auto check = Get<abi::AdvancedCheckFn>("AdvancedCheck");
  if (!check) return std::nullopt;
  // The temporary strings live until the call returns; any non-zero answer counts as a pass.
  return check(std::string(path).c_str(), std::string(parameters).c_str()) != 0;
}

std::optional<std::string> TTVXAdvCheckLibrary::EnvironmentText() const {
  const auto size = Get<abi::GetEnvironmentSizeFn>("GetEnvironmentSize");
  const auto fill = Get<abi::GetEnvironmentTextFn>("GetEnvironmentText");
  if (!size || !fill) return std::nullopt;
  // The size comes first, so a negative or over-limit size gives nullopt before the fill export is
  // called.
  const int bytes = size();
  if (bytes < 0 || bytes > kMaxEnvironmentSize) return std::nullopt;
  // One byte more than the reported size, zeroed, so the text ends with a terminator even if the
  // fill writes exactly that many bytes.
  std::vector<char> buffer(static_cast<std::size_t>(bytes) + 1, '\0');
  // A zero answer from the fill export counts as failure.
  if (fill(buffer.data(), bytes + 1) == 0) return std::nullopt;
  // The text stops at the first NUL, and strnlen keeps the scan inside the buffer.
  return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
}

bool TTVXAdvCheckLibrary::SetDriveMap(const platform::DriveMap& drives) const {
  const auto set = Get<SetDriveMapFn>("SetDriveMap");
  // A missing export gives false without building the drive map text.
  return set && set(platform::driveMapText(drives).c_str()) != 0;
}

bool TTVXAdvCheckLibrary::SetTargetFacts(const TargetFacts& facts) const {
  const auto set = Get<SetTargetFactsFn>("SetTargetFacts");
  return set && set(targetFactsText(facts).c_str()) != 0;
}

bool TTVXAdvCheckLibrary::SetLogSink(void (*sink)(const char* line)) const {
  const auto set = Get<SetLogSinkFn>("SetLogSink");
  if (!set) return false;
  set(sink);
  return true;
}

}  // namespace kv::rules
