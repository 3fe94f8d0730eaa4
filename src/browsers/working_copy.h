// Private copies of the target's stores on this host, for libraries that
// read a file by its host path: the target is never opened by them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kv::browsers {

// A new folder of its own below the host's temporary folder. Throws
// StoreError when it cannot be made.
std::filesystem::path makeWorkingFolder();

// Throws StoreError naming the file when it cannot be written whole.
void writeWorkingFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

}  // namespace kv::browsers
