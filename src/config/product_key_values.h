// The product key's plain values that the program reads at start, with their
// defaults, read through the configuration manager.
#pragma once

#include <cstdint>
#include <string>

#include "config/config_manager.h"

namespace kv::config {

// The navigation panel's designed width, and the width a stored value too
// small to be usable falls back to.
inline constexpr std::int32_t kShortcutbarDesignedWidth = 129;
inline constexpr std::int32_t kShortcutbarMinimumWidth = 10;

struct ProductKeySettings {
  std::int32_t shortcutbarWidth = kShortcutbarDesignedWidth;
  std::string version;
  std::int32_t waitStartDelay = 3;  // minutes
  std::int32_t waitMoreDelay = 10;  // seconds
  std::int32_t recoveryAged = 30;   // days
  std::string waveAlertFile;
  std::string waveCleanSoundFile;
  bool checkDownloadSubs = false;
};

ProductKeySettings readProductKeySettings(const TVELConfigManager& config);

}  // namespace kv::config
