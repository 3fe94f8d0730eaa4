// What is known about startup programs ("Includes\Startup.tnfo" for
// English, "Includes\Startup.<language>.tnfo" for each other language):
// entries keyed by the value name a Run key gives them, each with its
// program's file name, a description and a category that colours the
// startup list.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kv::tools {

enum class TStartupCategory { scUnknown, scRegular, scNotRequired, scUserPreference, scMalware };

struct TStartupInfoItem {
  TStartupCategory Category = TStartupCategory::scUnknown;
  std::string Description;
  std::string Filename;
  std::string IniFilename;  // the file it came from
  std::string Key;
  std::string Language;
  std::string Source;
};

// One file's entries: "[key]" opens one, "NAME=value" lines fill it
// (FILENAME, DESCRIPTION with "&quot;" for a quote, SOURCE, CONFIRMED
// Y/N/U/X). Lines before the first key and unknown names are passed over.
std::vector<TStartupInfoItem> ParseStartupInfo(const std::vector<std::string>& lines, const std::string& language,
                                               const std::string& iniFilename);

class TStartupInfoList {
 public:
  explicit TStartupInfoList(std::filesystem::path includes) : includes_(std::move(includes)) {}

  // The entries of `language` whose key is `valueName` and whose file name
  // holds `fileName`, the entry's file's own name ("tool.exe"), both without
  // regard to case; the English ones when that language has none. A language's file is read at its first lookup;
  // a missing or unreadable file gives no entries.
  std::vector<const TStartupInfoItem*> Lookup(std::string_view valueName, std::string_view fileName,
                                              const std::string& language);

 private:
  const std::vector<TStartupInfoItem>& items(const std::string& language);

  std::filesystem::path includes_;
  std::map<std::string, std::vector<TStartupInfoItem>> loaded_;  // by language
};

// What colours a startup entry: the category of the one entry a lookup
// gave; nothing (`found` false) when it gave none or several.
struct StartupColouring {
  bool found = false;
  TStartupCategory category = TStartupCategory::scUnknown;
};
StartupColouring ColouringOf(const std::vector<const TStartupInfoItem*>& matches);

}  // namespace kv::tools
