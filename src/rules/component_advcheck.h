// TTVXAdvCheckLibrary: the advanced-check component ("fileprobe.dll"). It
// counts as absent when it does not load or lacks "AdvancedCheck".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "rules/component_library.h"

namespace kv::rules {

// An environment text larger than this is not taken.
inline constexpr int kMaxEnvironmentSize = 1 << 20;

class TTVXAdvCheckLibrary : public ComponentLibrary {
 public:
  explicit TTVXAdvCheckLibrary(const std::filesystem::path& programFolder);

  // Whether the parameter list passes for the file (an empty path for the
  // registry kinds); nullopt when the component is absent.
  std::optional<bool> AdvancedCheck(std::string_view path, std::string_view parameters) const;
  // The component's environment ("name=value" lines), offered to the rule
  // parser only when both environment exports exist and answer.
  std::optional<std::string> EnvironmentText() const;
};

}  // namespace kv::rules
