/*
 * Runs shell commands and locates real fixture files under the KV_REAL_FIXTURES folder, unpacking
 * a ".xz" fixture into a work folder on first use.
 */
#include "support/real_fixtures.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/wait.h>

namespace kv::test {

std::filesystem::path realFixturesDir() { return KV_REAL_FIXTURES; }

CommandResult runCommand(const std::string& commandLine) {
  CommandResult r;
  FILE* pipe = ::popen(commandLine.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run: " + commandLine);
  std::array<char, 65536> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  // A command ended by a signal rather than by exiting reports -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::filesystem::path realFixture(std::string_view relative, const std::filesystem::path& workDir) {
  const auto source = realFixturesDir() / relative;
  if (!std::filesystem::exists(source)) throw std::runtime_error("missing fixture " + source.string());
  if (source.extension() != ".xz") return source;
  const auto target = workDir / source.stem();
  // "name.reg.xz" is unpacked once to "name.reg" in workDir; a later call reuses the file already
  // there.
  if (!std::filesystem::exists(target)) {
    const auto r = runCommand("xz -dc '" + source.string() + "' > '" + target.string() + "'");
    if (r.status != 0) throw std::runtime_error("cannot decompress " + source.string());
  }
  return target;
}

}  // namespace kv::test
