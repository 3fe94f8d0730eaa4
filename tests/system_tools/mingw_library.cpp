/*
 * Builds a resource-only Windows library for a test. It writes the resource script into `work`,
 * compiles it with windres into a COFF object, then links that object with the MinGW linker as a
 * library with entry point 0. It returns nullopt when the tools are missing and throws when a
 * build fails.
 */
#include "mingw_library.h"

#include <fstream>
#include <stdexcept>

#include "support/real_fixtures.h"

namespace kv::tools::test {

std::optional<std::filesystem::path> buildResourceLibrary(const std::filesystem::path& work, const std::string& name,
                                                          const std::string& resources) {
  // `command -v` fails unless both tools are found on PATH, and in that case the caller gets
  // nullopt.
  if (kv::test::runCommand("command -v x86_64-w64-mingw32-windres x86_64-w64-mingw32-ld >/dev/null").status != 0)
    return std::nullopt;
  std::ofstream(work / (name + ".rc")) << resources;
  const std::string dir = "'" + work.string() + "'";
  // `--preprocessor=cat` passes the script through unchanged. `2>&1` sends the tools' messages
  // into `built.out`, which the thrown error then carries.
  const auto built = kv::test::runCommand("cd " + dir + " && x86_64-w64-mingw32-windres --preprocessor=cat '" + name +
                                          ".rc' -O coff -o '" + name + ".o' && x86_64-w64-mingw32-ld --dll -e 0 -o '" +
                                          name + "' '" + name + ".o' 2>&1");
  if (built.status != 0) throw std::runtime_error("cannot build " + name + ": " + built.out);
  return work / name;
}

}  // namespace kv::tools::test
