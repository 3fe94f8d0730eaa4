/*
 * Looks up a registry value in several places and returns the first one of the wanted type.
 * AddRoot expands each root into places, with one place for each user hive under HKEY_USERS. find
 * tries every place with every key path, in order, and skips registry errors. The caller's type
 * test decides whether a value found counts. Key paths apply to all roots, whenever they are
 * added, but user hives are listed only when AddRoot runs.
 */
#include "config/multi_config_reader.h"

namespace kv::config {

using platform::RegRoot;
using platform::RegValue;

namespace {

// A DWORD also needs at least four bytes of data.
bool isDword(const RegValue& v) { return v.type == platform::REG_DWORD_T && v.data.size() >= 4; }
bool isString(const RegValue& v) { return v.type == platform::REG_SZ_T || v.type == platform::REG_EXPAND_SZ_T; }

}  // namespace

std::size_t TMultiConfigReader::AddRoot(RegRoot root) {
  roots_.push_back(root);
  if (root != RegRoot::Users) {
    places_.push_back({root, ""});
  } else {
    try {
      // If listing fails, the root is still counted but has no places, so it is never searched.
      for (const std::string& sid : registry_.subkeys(RegRoot::Users, "")) places_.push_back({root, sid + "\\"});
    } catch (const platform::RegistryError&) {
    }
  }
  return roots_.size() - 1;
}

std::optional<RegValue> TMultiConfigReader::find(std::string_view name, bool (*accept)(const RegValue&)) const {
  for (const Place& place : places_) {
    for (const std::string& path : keyPaths_) {
      try {
        auto v = registry_.value(place.root, place.prefix + path, name);
        // A value of the wrong type does not stop the search; the next path or place is tried.
        if (v && accept(*v)) return v;
      } catch (const platform::RegistryError&) {
      }
    }
  }
  return std::nullopt;
}

bool TMultiConfigReader::ReadInteger(std::string_view name, std::int32_t& value) const {
  const auto v = find(name, isDword);
  if (!v) return false;
  value = static_cast<std::int32_t>(*platform::regDataAsNumber(*v));
  return true;
}

bool TMultiConfigReader::ReadBool(std::string_view name, bool& value) const {
  std::int32_t n = 0;
  if (!ReadInteger(name, n)) return false;
  // Any non-zero DWORD counts as true.
  value = n != 0;
  return true;
}

bool TMultiConfigReader::ReadString(std::string_view name, std::string& value) const {
  const auto v = find(name, isString);
  if (!v) return false;
  value = platform::regDataAsString(v->data);
  return true;
}

}  // namespace kv::config
