#include "config/form_positions.h"

#include <utility>

namespace kv::config {

namespace {

std::string formKey(std::string_view name) { return "UI\\Forms\\" + std::string(name); }

// The bounds in the order they are stored.
std::pair<const char*, std::int32_t FormPosition::*> const kBounds[] = {
    {"Left", &FormPosition::left},
    {"Top", &FormPosition::top},
    {"Width", &FormPosition::width},
    {"Height", &FormPosition::height},
};

void writeForm(TVELConfigManager& config, const FormPosition& form, ConfigScope scope) {
  const std::string key = formKey(form.name);
  if (form.state != WindowState::Maximized) {
    for (const auto& [name, field] : kBounds) config.WriteInteger(key, name, scope, form.*field);
  }
  config.WriteInteger(key, "WindowState", scope, static_cast<std::int32_t>(form.state));
}

}  // namespace

bool RestoreFormPosition(const TVELConfigManager& config, FormPosition& form) {
  const std::string key = formKey(form.name);
  bool all = true;
  for (const auto& [name, field] : kBounds) all = config.ReadInteger(key, name, form.*field) && all;
  std::int32_t state = 0;
  if (!config.ReadInteger(key, "WindowState", state)) return false;
  if (state == static_cast<std::int32_t>(WindowState::Normal) || state == static_cast<std::int32_t>(WindowState::Maximized)) {
    form.state = static_cast<WindowState>(state);
  }
  return all;
}

bool RestoreAllForms(const TVELConfigManager& config, std::vector<FormPosition>& forms) {
  bool all = true;
  for (FormPosition& form : forms) all = RestoreFormPosition(config, form) && all;
  return all;
}

bool SaveFormPosition(TVELConfigManager& config, const FormPosition& form, ConfigScope scope) {
  try {
    writeForm(config, form, scope);
    return true;
  } catch (const platform::RegistryError&) {
    if (scope != ConfigScope::Machine) return false;
  }
  try {
    writeForm(config, form, ConfigScope::User);
    return true;
  } catch (const platform::RegistryError&) {
    return false;
  }
}

void SaveAllForms(TVELConfigManager& config, const std::vector<FormPosition>& forms, ConfigScope scope) {
  for (const FormPosition& form : forms) SaveFormPosition(config, form, scope);
}

}  // namespace kv::config
