// The browser start and search page locations ("Includes\Browserpages.tvs"):
// a type character, a separator, then a registry location
// "ROOT\key path\value name".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

struct BrowserPageLocation {
  char type = '1';        // "0" a search page; anything else a start page
  std::string rootName;   // as written; resolved by the registry checks
  std::string keyPath;    // always ends with "\"
  std::string valueName;  // empty for the default value
  bool isSearchPage() const { return type == '0'; }
};

// Nullopt for a line too short to name a location.
std::optional<BrowserPageLocation> parseBrowserPageLine(std::string_view line);
std::vector<BrowserPageLocation> parseBrowserPages(const std::vector<std::string>& lines);

}  // namespace kv::rules
