// Reading an INI file of the target as the INI rules see it: sections and
// entries in file order, a repeated section kept as a section of its own.
// Windows writes INI files in the ANSI code page, as UTF-16 with a byte
// order mark, or as UTF-8 with one; all three are read.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/windows_target.h"
#include "rules/ini_sections.h"

namespace kv::scan {

// Larger files are no INI files a program reads.
inline constexpr std::size_t kMaxTargetIniSize = 4u << 20;

// Nullopt when the Windows path names no file of the target (missing, on an
// unmapped drive, malformed, a folder). Throws std::runtime_error naming the
// file when it exists but cannot be read, is too large, is no regular file
// (a FIFO is never opened) or lies behind a link.
std::optional<std::vector<rules::IniSection>> readTargetIniFile(const platform::WindowsTarget& target,
                                                                std::string_view windowsPath);

}  // namespace kv::scan
