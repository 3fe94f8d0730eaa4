// The whole content of a file, for tests that compare files byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kv::test {

// Empty when the file cannot be read.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file);

}  // namespace kv::test
