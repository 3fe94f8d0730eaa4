// TTVXAdvCheckLibrary: the advanced-check component ("fileprobe.dll"). It
// counts as absent when it does not load or lacks "AdvancedCheck".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/drive_map.h"
#include "rules/component_library.h"
#include "rules/target_facts.h"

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

  // Call right after loading, before the first check. Each is false when
  // the component or its export is missing or refused the text.
  // Which host folder serves each drive letter of the target.
  bool SetDriveMap(const platform::DriveMap& drives) const;
  // The target's Windows and Internet Explorer versions (winver, iever).
  bool SetTargetFacts(const TargetFacts& facts) const;
  // Where the component sends its log lines; `sink` must stay callable
  // while the component is loaded, from the thread that runs the checks.
  bool SetLogSink(void (*sink)(const char* line)) const;
};

}  // namespace kv::rules
