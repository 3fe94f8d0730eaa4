/*
 * Finds string and boolean settings across the three level files held by TSettingsManager, parsing
 * each file again on every read. lookup walks the levels in a fixed order and returns the first
 * value found. Levels with an empty path, and files that throw IniReadError, count as holding
 * nothing. ReadBool and ReadString turn a miss into the caller's default. Writes reload the
 * level-0 file, change one key and save the whole file back.
 */
#include "config/settings_manager.h"

#include <charconv>
#include <span>
#include <stdexcept>

#include "config/ini_file.h"

namespace kv::config {

namespace {

// Turns a level into an index for files_; with kLevels at 3, a level of 3 or -1 throws instead of
// indexing past the array.
std::size_t checkedLevel(int level) {
  if (level < 0 || level >= TSettingsManager::kLevels) {
    throw std::out_of_range("settings level " + std::to_string(level) + " is not 0, 1 or 2");
  }
  return static_cast<std::size_t>(level);
}

}  // namespace

void TSettingsManager::SetFile(int level, std::filesystem::path file) { files_[checkedLevel(level)] = std::move(file); }

const std::filesystem::path& TSettingsManager::File(int level) const { return files_[checkedLevel(level)]; }

std::optional<std::string> TSettingsManager::lookup(std::string_view section, std::string_view key) const {
  // In remote mode level 2 comes first, so a key set there overrides the same key in the user's or
  // default file. In local mode level 2 is never read, even when its path is set.
  static constexpr int kRemoteOrder[] = {2, 0, 1};
  static constexpr int kLocalOrder[] = {0, 1};
  const auto ask = [&](int level) -> std::optional<std::string> {
    const auto& file = files_[static_cast<std::size_t>(level)];
    // A level with no path set is skipped, as if its file held no such key.
    if (file.empty()) return std::nullopt;
    try {
      return loadIniFile(file).read(section, key);
    } catch (const IniReadError&) {
      return std::nullopt;
    }
  };
  const std::span<const int> order = remote_ ? std::span<const int>(kRemoteOrder) : std::span<const int>(kLocalOrder);
  for (int level : order) {
    if (auto value = ask(level)) return value;
  }
  return std::nullopt;
}

bool TSettingsManager::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  const auto text = lookup(section, key);
  if (!text) return defaultValue;
  long value = 0;
  // The whole text must be an integer: "1" and "2" give true, "0" gives false, and "yes", " 1" or
  // "1 " fall back to the default.
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return defaultValue;
  return value != 0;
}

std::string TSettingsManager::ReadString(std::string_view section, std::string_view key,
                                         std::string_view defaultValue) const {
  auto value = lookup(section, key);
  return value ? std::move(*value) : std::string(defaultValue);
}

void TSettingsManager::WriteBool(std::string_view section, std::string_view key, bool value) const {
  // Stored as "1" or "0", the form ReadBool reads back.
  WriteString(section, key, value ? "1" : "0");
}

void TSettingsManager::WriteString(std::string_view section, std::string_view key, std::string_view value) const {
  // The file is loaded first so its other sections and keys survive the save. Only level 0 is
  // written, so in remote mode a level-2 value for the same key still wins on the next read.
  IniFile ini = loadIniFile(files_[0]);
  ini.write(section, key, value);
  saveIniFile(files_[0], ini);
}

}  // namespace kv::config
