// Window positions kept in the product key under "UI\Forms\<form name>\":
// "Left", "Top", "Width", "Height" and "WindowState" (0 normal,
// 1 minimised, 2 maximised). Plain data here; the window code applies it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_manager.h"

namespace kv::config {

enum class WindowState : std::int32_t { Normal = 0, Minimized = 1, Maximized = 2 };

struct FormPosition {
  std::string name;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  WindowState state = WindowState::Normal;
};

// Fills what is stored and keeps the rest; a stored minimised state is
// never restored. True when all five values were found.
bool RestoreFormPosition(const TVELConfigManager& config, FormPosition& form);
// True only when every form was fully restored.
bool RestoreAllForms(const TVELConfigManager& config, std::vector<FormPosition>& forms);

// A maximised form keeps its last normal bounds: only the state is written.
// A failed write in the machine scope is made in the user scope instead.
// False when the write failed.
bool SaveFormPosition(TVELConfigManager& config, const FormPosition& form, ConfigScope scope);
void SaveAllForms(TVELConfigManager& config, const std::vector<FormPosition>& forms, ConfigScope scope);

}  // namespace kv::config
