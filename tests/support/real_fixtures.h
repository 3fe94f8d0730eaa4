// Access to the real files written by others (hives, shortcuts, browser stores).
#pragma once

#include <filesystem>
#include <string_view>

namespace kv::test {

// The shared folder of real fixtures.
std::filesystem::path realFixturesDir();
// `relative` inside that folder ("hives/SYSTEM.xz"); an ".xz" file is
// decompressed into `workDir` first (the original is never touched) and the
// path of the copy returned.
std::filesystem::path realFixture(std::string_view relative, const std::filesystem::path& workDir);
// Runs a shell command line, returns its exit status and standard output.
struct CommandResult {
  int status = -1;
  std::string out;
};
CommandResult runCommand(const std::string& commandLine);

}  // namespace kv::test
