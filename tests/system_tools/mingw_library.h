// Resource-only libraries built for a test with the MinGW resource compiler
// and linker: real PE files with a string table or a version resource.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kv::tools::test {

// Compiles `resources` (resource-script text) into `work`/`name`; nullopt
// when the MinGW tools are not installed. Throws when they fail.
std::optional<std::filesystem::path> buildResourceLibrary(const std::filesystem::path& work, const std::string& name,
                                                          const std::string& resources);

}  // namespace kv::tools::test
