// The list-file container (".tvs"): the whole text enciphered with the
// list-file cipher; no magic, no length, no compression.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

// False, with `lines` untouched, when the file does not exist. Otherwise
// `lines` receives the deciphered lines and the result is true; a file that
// exists but cannot be read throws std::runtime_error naming it.
bool ReadListFile(const std::filesystem::path& path, std::vector<std::string>& lines);

std::vector<std::string> decodeListFile(std::string_view bytes);
std::string encodeListFile(std::string_view text);

}  // namespace kv::rules
