#include "config/config_manager.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace kv::config {

using platform::RegRoot;
using platform::RegValue;

namespace {

RegRoot rootOf(ConfigScope scope) { return scope == ConfigScope::Machine ? RegRoot::LocalMachine : RegRoot::CurrentUser; }

bool isString(const RegValue& v) { return v.type == platform::REG_SZ_T || v.type == platform::REG_EXPAND_SZ_T; }

std::optional<std::int32_t> asInt32(const std::optional<RegValue>& v) {
  if (!v || v->type != platform::REG_DWORD_T || v->data.size() < 4) return std::nullopt;
  return static_cast<std::int32_t>(*platform::regDataAsNumber(*v));
}

}  // namespace

void TVELConfigManager::SetProductTag(std::string tag) {
  if (tag == productTag_) return;
  productTag_ = std::move(tag);
  notify();
}

void TVELConfigManager::SetMachineFirst(bool machineFirst) {
  if (machineFirst == machineFirst_) return;
  machineFirst_ = machineFirst;
  notify();
}

void TVELConfigManager::AddObserver(Observer callback, void* data) { observers_.emplace_back(std::move(callback), data); }

void TVELConfigManager::notify() {
  for (const auto& [callback, data] : observers_) callback(data);
}

std::string TVELConfigManager::KeyPath(std::string_view subPath) const {
  std::string path = "Software\\" + company_ + "\\" + productTag_;
  while (!subPath.empty() && subPath.back() == '\\') subPath.remove_suffix(1);
  if (!subPath.empty()) path += "\\" + std::string(subPath);
  return path;
}

std::vector<RegRoot> TVELConfigManager::roots() const {
  if (machineFirst_) return {RegRoot::LocalMachine, RegRoot::CurrentUser};
  return {RegRoot::CurrentUser, RegRoot::LocalMachine};
}

bool TVELConfigManager::ReadInteger(std::string_view subPath, std::string_view name, std::int32_t& value) const {
  // Each root is asked for a value of the right type, so a string under the
  // preferred root does not hide an integer under the other. Registry errors
  // read as "not found".
  const std::string key = KeyPath(subPath);
  for (RegRoot root : roots()) {
    try {
      if (const auto n = asInt32(registry_.value(root, key, name))) {
        value = *n;
        return true;
      }
    } catch (const platform::RegistryError&) {
    }
  }
  return false;
}

bool TVELConfigManager::ReadBool(std::string_view subPath, std::string_view name, bool& value) const {
  std::int32_t n = 0;
  if (!ReadInteger(subPath, name, n)) return false;
  value = n != 0;
  return true;
}

bool TVELConfigManager::ReadBoolIn(ConfigScope scope, std::string_view subPath, std::string_view name,
                                   bool& value) const {
  try {
    if (const auto n = asInt32(registry_.value(rootOf(scope), KeyPath(subPath), name))) {
      value = *n != 0;
      return true;
    }
  } catch (const platform::RegistryError&) {
  }
  return false;
}

bool TVELConfigManager::ReadString(std::string_view subPath, std::string_view name, std::string& value) const {
  const std::string key = KeyPath(subPath);
  for (RegRoot root : roots()) {
    try {
      const auto v = registry_.value(root, key, name);
      if (v && isString(*v)) {
        value = platform::regDataAsString(v->data);
        return true;
      }
    } catch (const platform::RegistryError&) {
    }
  }
  return false;
}

std::int32_t TVELConfigManager::ReadIntegerDefault(std::string_view subPath, std::string_view name,
                                                   std::int32_t defaultValue) const {
  std::int32_t value = defaultValue;
  return ReadInteger(subPath, name, value) ? value : defaultValue;
}

std::string TVELConfigManager::ReadStringDefault(std::string_view subPath, std::string_view name,
                                                 std::string_view defaultValue) const {
  std::string value;
  return ReadString(subPath, name, value) ? value : std::string(defaultValue);
}

void TVELConfigManager::write(std::string_view subPath, ConfigScope scope, const RegValue& value) {
  const std::string key = KeyPath(subPath);
  registry_.createKey(rootOf(scope), key);
  registry_.setValue(rootOf(scope), key, value);
  registry_.flush();
}

void TVELConfigManager::WriteBool(std::string_view subPath, std::string_view name, ConfigScope scope, bool value) {
  WriteInteger(subPath, name, scope, value ? 1 : 0);
}

void TVELConfigManager::WriteInteger(std::string_view subPath, std::string_view name, ConfigScope scope,
                                     std::int32_t value) {
  write(subPath, scope,
        {std::string(name), platform::REG_DWORD_T, platform::regDwordData(static_cast<std::uint32_t>(value))});
}

void TVELConfigManager::WriteString(std::string_view subPath, std::string_view name, ConfigScope scope,
                                    std::string_view value) {
  write(subPath, scope, {std::string(name), platform::REG_SZ_T, platform::regStringData(value)});
}

bool TVELConfigManager::DeleteValue(std::string_view subPath, std::string_view name, ConfigScope scope) {
  const bool deleted = registry_.deleteValue(rootOf(scope), KeyPath(subPath), name);
  if (deleted) registry_.flush();
  return deleted;
}

std::vector<std::string> TVELConfigManager::ValueNames(std::string_view subPath) const {
  std::vector<std::string> names;
  const std::string key = KeyPath(subPath);
  for (RegRoot root : roots()) {
    try {
      for (const RegValue& v : registry_.values(root, key)) {
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& n) { return platform::equalsNoCase(n, v.name); });
        if (!seen) names.push_back(v.name);
      }
    } catch (const platform::RegistryError&) {
    }
  }
  return names;
}

}  // namespace kv::config
