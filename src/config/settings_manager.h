// TSettingsManager: a few string and boolean values looked up in three INI
// files by level (0 the user's "Configuration.ini", 1 the program folder's
// "Default configuration.ini", 2 "Remote Configuration.ini" when the
// administrator named one). Files are read anew on every call.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kv::config {

class TSettingsManager {
 public:
  static constexpr int kLevels = 3;

  // Throws std::out_of_range for a level outside 0-2.
  void SetFile(int level, std::filesystem::path file);
  const std::filesystem::path& File(int level) const;
  void SetRemote(bool remote) { remote_ = remote; }
  bool Remote() const { return remote_; }

  // Level 2 first when remote, then 0, then 1; the first file holding the
  // key wins. Files that are missing or cannot be read hold nothing.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

  // Into the level-0 file at once. Throw IniReadError or FileWriteError.
  void WriteBool(std::string_view section, std::string_view key, bool value) const;
  void WriteString(std::string_view section, std::string_view key, std::string_view value) const;

 private:
  std::optional<std::string> lookup(std::string_view section, std::string_view key) const;

  std::array<std::filesystem::path, kLevels> files_;
  bool remote_ = false;
};

}  // namespace kv::config
