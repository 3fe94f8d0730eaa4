// Line edits of the target's old INI files (win.ini, system.ini) that keep
// every other line, comment and byte as it was: a key is read, renamed,
// given a new value or removed inside one section.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::tools {

// The keys and values of `section` in order (names compared without case).
std::vector<std::pair<std::string, std::string>> IniSectionValues(std::string_view text, std::string_view section);

// The text with the key's line changed; nullopt when the section has no such
// key (or, for a rename, already has `to`).
std::optional<std::string> RenameIniKey(std::string_view text, std::string_view section, std::string_view from,
                                        std::string_view to);
std::optional<std::string> SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                                       std::string_view value);
std::optional<std::string> EraseIniKey(std::string_view text, std::string_view section, std::string_view key);

}  // namespace kv::tools
