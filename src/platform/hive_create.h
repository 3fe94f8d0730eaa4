// Writing a new, empty hive file. hivex can only open existing hives, so the
// base block, the first bin, the root key and its security cell are laid out
// here; everything after that goes through hivex.
#pragma once

#include <filesystem>
#include <string_view>

namespace kv::platform {

// Creates `file` (which must not exist yet) holding an empty root key named
// `rootName`. Throws RegistryError on failure; a partial file is removed.
void createEmptyHive(const std::filesystem::path& file, std::string_view rootName = "ROOT");

}  // namespace kv::platform
