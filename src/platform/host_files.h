// Whole-file reading and writing of host files (descriptions, .reg and rule
// files the tools are given on their command line).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform::host {

// Throw std::runtime_error naming the file when it cannot be read or written.
std::string readWholeFile(const std::filesystem::path& file);
std::vector<std::uint8_t> readWholeFileBytes(const std::filesystem::path& file);
void writeWholeFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace kv::platform::host
