#include "rules/component_advcheck.h"

#include <cstring>
#include <vector>

#include "rules/component_abi.h"
#include "rules/component_file_names.h"

namespace kv::rules {

namespace {

// The last five are looked up but never called.
constexpr ExportEntry kAdvCheckExports[] = {
    {"AdvancedCheck", true},    {"FreeString", false},      {"GetEnvironmentSize", false},
    {"GetEnvironmentText", false}, {"AdvancedCheckEx", false}, {"SetMBoxHandle", false},
    {"GetMD5CacheCount", false}, {"GetMD5CacheItem", false}, {"GetFileMD5", false},
};

}  // namespace

TTVXAdvCheckLibrary::TTVXAdvCheckLibrary(const std::filesystem::path& programFolder)
    : ComponentLibrary(programFolder, kAdvCheckComponent, kAdvCheckExports) {}

std::optional<bool> TTVXAdvCheckLibrary::AdvancedCheck(std::string_view path, std::string_view parameters) const {
  const auto check = Get<abi::AdvancedCheckFn>("AdvancedCheck");
  if (!check) return std::nullopt;
  return check(std::string(path).c_str(), std::string(parameters).c_str()) != 0;
}

std::optional<std::string> TTVXAdvCheckLibrary::EnvironmentText() const {
  const auto size = Get<abi::GetEnvironmentSizeFn>("GetEnvironmentSize");
  const auto fill = Get<abi::GetEnvironmentTextFn>("GetEnvironmentText");
  if (!size || !fill) return std::nullopt;
  const int bytes = size();
  if (bytes < 0 || bytes > kMaxEnvironmentSize) return std::nullopt;
  std::vector<char> buffer(static_cast<std::size_t>(bytes) + 1, '\0');
  if (fill(buffer.data(), bytes + 1) == 0) return std::nullopt;
  return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
}

}  // namespace kv::rules
