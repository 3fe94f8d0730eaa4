// The container that language and product information files are read
// through: a file that starts with "LCF1" and is longer than that holds a
// zlib stream of the INI text from its fifth byte on; any other file is the
// INI text itself.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "config/ini_file.h"

namespace kv::config {

inline constexpr std::string_view kCompressIndicator = "LCF";
// Neither form of a language file comes anywhere near this.
inline constexpr std::size_t kMaxContainerText = 16u << 20;

// The INI text (still in the file's own encoding) of `bytes`. Throws
// IniReadError naming `where` when the zlib stream is damaged or inflates
// beyond kMaxContainerText.
std::string containerText(std::string_view bytes, const std::string& where);
// The same for a file; throws IniReadError when it cannot be read.
std::string readContainerFile(const std::filesystem::path& file);

}  // namespace kv::config
