// TVELConfigManager: the product key's values under HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER ("Software\<company>\<product tag>\<sub-path>"), read
// from both roots with one preferred ("machine value wins" while machine
// first is set). Served by the private product-key registry; every call goes
// to the registry, nothing is cached.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace kv::config {

inline constexpr const char* kCompany = "Brenwick Limited";
inline constexpr const char* kProductTag = "TarvexKnV";

enum class ConfigScope { User, Machine };

class TVELConfigManager {
 public:
  using Observer = std::function<void(void* data)>;

  explicit TVELConfigManager(platform::Registry& registry) : registry_(registry) {}

  const std::string& Company() const { return company_; }
  const std::string& ProductTag() const { return productTag_; }
  bool MachineFirst() const { return machineFirst_; }
  // Both notify every observer when the value changes.
  void SetProductTag(std::string tag);
  void SetMachineFirst(bool machineFirst);
  void AddObserver(Observer callback, void* data);

  // "Software\<company>\<tag>\<subPath>" without a trailing backslash.
  std::string KeyPath(std::string_view subPath) const;

  // A value counts only with the expected type: a 32-bit integer for
  // booleans and integers, a string for strings.
  bool ReadBool(std::string_view subPath, std::string_view name, bool& value) const;
  bool ReadInteger(std::string_view subPath, std::string_view name, std::int32_t& value) const;
  bool ReadString(std::string_view subPath, std::string_view name, std::string& value) const;
  std::int32_t ReadIntegerDefault(std::string_view subPath, std::string_view name, std::int32_t defaultValue) const;
  std::string ReadStringDefault(std::string_view subPath, std::string_view name, std::string_view defaultValue) const;
  // Reads one root only, for values that count only in the user's own key
  // ("Updated").
  bool ReadBoolIn(ConfigScope scope, std::string_view subPath, std::string_view name, bool& value) const;

  // Creates the key when missing; an empty name writes the default value.
  // The change reaches the file at once. Throw RegistryError.
  void WriteBool(std::string_view subPath, std::string_view name, ConfigScope scope, bool value);
  void WriteInteger(std::string_view subPath, std::string_view name, ConfigScope scope, std::int32_t value);
  void WriteString(std::string_view subPath, std::string_view name, ConfigScope scope, std::string_view value);
  bool DeleteValue(std::string_view subPath, std::string_view name, ConfigScope scope);
  // Value names of a sub-key of both roots, preferred root first, no repeats.
  std::vector<std::string> ValueNames(std::string_view subPath) const;

 private:
  std::vector<platform::RegRoot> roots() const;
  void write(std::string_view subPath, ConfigScope scope, const platform::RegValue& value);
  void notify();

  platform::Registry& registry_;
  std::string company_ = kCompany;
  std::string productTag_;
  bool machineFirst_ = true;
  std::vector<std::pair<Observer, void*>> observers_;
};

}  // namespace kv::config
