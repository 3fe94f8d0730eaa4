/*
 * Reads administrator tweak values, read-only, from a hive file mounted into the registry view.
 * Each lookup tries the sub-key named after the executable before the common key. A key that
 * throws RegistryError counts as not holding the value. The typed getters accept only integer or
 * string value types and otherwise report false, leaving the caller's variable untouched.
 */
#include "config/tweaks.h"

#include <memory>
#include <system_error>

#include "platform/hive_file.h"

namespace kv::config {

using platform::RegValue;

bool mountTweaks(platform::Registry& registry, const std::filesystem::path& hiveFile) {
  std::error_code ec;
  // A missing path, a folder or a failed status check all give false, with nothing mounted.
  if (!std::filesystem::is_regular_file(hiveFile, ec)) return false;
  registry.mount(std::make_shared<platform::HiveFile>(hiveFile, std::filesystem::path()),
                 std::string("HKLM\\") + kTweaksKey);
  return true;
}

std::optional<RegValue> TTweaks::find(std::string_view name) const {
  // The executable's own sub-key is tried first, so its value wins over the common one of the same
  // name.
  const std::string keys[] = {std::string(kTweaksKey) + "\\" + executable_, kTweaksKey};
  for (const std::string& key : keys) {
    try {
      if (auto v = registry_.value(platform::RegRoot::LocalMachine, key, name)) return v;
    } catch (const platform::RegistryError&) {
    }
  }
  return std::nullopt;
}

bool TTweaks::TweakInteger(std::string_view name, std::int64_t& value) const {
  const auto v = find(name);
  if (!v || (v->type != platform::REG_DWORD_T && v->type != platform::REG_QWORD_T)) return false;
  const auto n = platform::regDataAsNumber(*v);
  if (!n) return false;
  // A DWORD is sign-extended, so 0xFFFFFFFF becomes -1, not 4294967295.
  value = v->type == platform::REG_DWORD_T ? static_cast<std::int32_t>(*n) : static_cast<std::int64_t>(*n);
  return true;
}

bool TTweaks::TweakBool(std::string_view name, bool defaultValue) const {
  std::int64_t n = 0;
  return TweakInteger(name, n) ? n != 0 : defaultValue;
}

bool TTweaks::TweakByte(std::string_view name, std::uint8_t& value) const {
  std::int64_t n = 0;
  if (!TweakInteger(name, n)) return false;
  // This keeps only the low eight bits: 0x1FF and -1 both give 255.
  value = static_cast<std::uint8_t>(n & 0xFF);
  return true;
}

bool TTweaks::TweakString(std::string_view name, std::string& value) const {
  const auto v = find(name);
  // String tweaks accept only the two string types, so an integer value stored under the name is
  // reported as missing.
  if (!v || (v->type != platform::REG_SZ_T && v->type != platform::REG_EXPAND_SZ_T)) return false;
  value = platform::regDataAsString(v->data);
  return true;
}

}  // namespace kv::config
