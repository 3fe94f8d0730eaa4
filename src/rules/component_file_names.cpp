/*
 * Turns Windows component and helper file names into host names by trying each extension mapping
 * in order and rewriting the name with the first one that matches.
 */
#include "rules/component_file_names.h"

#include "rules/ansi_case.h"

namespace kv::rules {

namespace {

struct Mapping {
  std::string_view extension;
  std::string_view prefix;
  std::string_view suffix;
};

constexpr Mapping kMappings[] = {
    {".dll", "lib", ".so"},
    {".exe", "", ""},
};

}  // namespace

std::string hostFileName(std::string_view windowsName) {
  for (const Mapping& m : kMappings) {
    // A name no longer than the extension, such as ".dll" itself, is not mapped and comes back
    // unchanged.
    if (windowsName.size() <= m.extension.size()) continue;
    const std::string_view ext = windowsName.substr(windowsName.size() - m.extension.size());
    if (!equalsAnsiNoCase(ext, m.extension)) continue;
    // The stem keeps its case: "Kelvra.DLL" becomes "libKelvra.so".
    return std::string(m.prefix) + std::string(windowsName.substr(0, windowsName.size() - m.extension.size())) +
           std::string(m.suffix);
  }
  return std::string(windowsName);
}

}  // namespace kv::rules
