/*
 * Splits a browser page line into a type character, a registry root name, a key path and a value
 * name; parseBrowserPages keeps the lines that parse and drops the others.
 */
#include "rules/browser_pages.h"

namespace kv::rules {
namespace {

constexpr std::size_t kLocationStart = 2;  // after the type and the separator
constexpr std::string_view kDefaultValueName = "@";

}  // namespace

std::optional<BrowserPageLocation> parseBrowserPageLine(std::string_view line) {
  // Two characters or fewer hold only the type and the separator; the separator at position 1 is
  // skipped without being checked.
  if (line.size() <= kLocationStart) return std::nullopt;
  BrowserPageLocation page;
  page.type = line.front();
  const std::string_view location = line.substr(kLocationStart);
  const auto rootEnd = location.find('\\');
  page.rootName = std::string(location.substr(0, rootEnd));
  const std::string_view rest = rootEnd == std::string_view::npos ? std::string_view() : location.substr(rootEnd + 1);
  const auto lastSlash = rest.rfind('\\');
  // Example: "1 HKCU\Software\Main\Start Page" gives root "HKCU", key path "Software\Main\" and
  // value "Start Page"; with no backslash after the root the key path is the whole remainder plus
  // "\", so a bare root gives "\".
  if (lastSlash == std::string_view::npos) {
    page.keyPath = std::string(rest) + "\\";
  } else {
    page.keyPath = std::string(rest.substr(0, lastSlash + 1));
    page.valueName = std::string(rest.substr(lastSlash + 1));
  }
  // "@" names the default value, which is stored as empty.
  if (page.valueName == kDefaultValueName) page.valueName.clear();
  return page;
}

std::vector<BrowserPageLocation> parseBrowserPages(const std::vector<std::string>& lines) {
  std::vector<BrowserPageLocation> pages;
  for (const auto& line : lines) {
    if (auto page = parseBrowserPageLine(line)) pages.push_back(std::move(*page));
  }
  return pages;
}

}  // namespace kv::rules
