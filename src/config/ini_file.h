// An INI file held in memory: read whole, changed, written whole. Section and
// key names are compared without regard to case, as Windows does; the first
// of two equal keys in a section is the one that counts. Files are 8-bit text
// in the Windows code page 1252 on disk and UTF-8 in here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_error.h"

namespace kv::config {

// A settings file larger than this is not a settings file.
inline constexpr std::size_t kMaxIniFileSize = 4u << 20;
inline constexpr unsigned kIniCodePage = 1252;

// An INI file that exists but cannot be read; says which file and why.
class IniReadError : public ConfigError {
 public:
  using ConfigError::ConfigError;
};

class IniFile {
 public:
  // Lines "[section]" and "key=value"; blanks around names and values are
  // dropped; comment lines (";") and lines before the first section or
  // without "=" are ignored.
  static IniFile parse(std::string_view utf8);
  // CR LF line endings, an empty line between sections.
  std::string text() const;

  bool hasSection(std::string_view section) const;
  bool hasKey(std::string_view section, std::string_view key) const;
  std::optional<std::string> read(std::string_view section, std::string_view key) const;
  // Adds the section and the key when missing.
  void write(std::string_view section, std::string_view key, std::string_view value);
  bool eraseKey(std::string_view section, std::string_view key);
  bool eraseSection(std::string_view section);

  std::vector<std::string> sectionNames() const;
  std::vector<std::string> keyNames(std::string_view section) const;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  const Section* findSection(std::string_view name) const;
  Section* findSection(std::string_view name);

  std::vector<Section> sections_;
};

// A missing file reads as empty. Throws IniReadError when the file exists
// but cannot be read (no permission, a folder, too large, an I/O error).
IniFile loadIniFile(const std::filesystem::path& file);
// Written to a temporary file and renamed over the old one; throws
// platform::FileWriteError.
void saveIniFile(const std::filesystem::path& file, const IniFile& ini);

}  // namespace kv::config
