// What the tests that run the built program share: where it lies, how a path
// goes into its command line, and how its output is searched.
#pragma once

#include <filesystem>
#include <string>

namespace kv::test {

inline const std::filesystem::path kProgramDir = KV_PROGRAM_DIR;

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace kv::test
