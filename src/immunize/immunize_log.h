// The log of registry keys the immunizers could not change: one line per
// key, the immunizer's class name, ":" and what happened.
#pragma once

#include <filesystem>
#include <string_view>

namespace kv::immunize {

// Appends the line, making the file and its folder when missing. A log that
// cannot be written is passed over: it must not stop an immunization.
void appendImmunizeLog(const std::filesystem::path& log, std::string_view className, std::string_view text);
// The line of thirty "-" that starts a debugging run.
void startImmunizeLog(const std::filesystem::path& log);

}  // namespace kv::immunize
