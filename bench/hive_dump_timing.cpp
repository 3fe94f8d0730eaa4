/*
 * Times a hive dumping tool by running it once per hive, one run after another, with no shell.
 * dumpHive spawns the program with the hive path as its only argument and sends both its standard
 * output and standard error to /dev/null. It waits for the child and throws when the start fails
 * or the exit is not 0. timeHiveDump wraps the whole loop in one steady-clock measurement.
 */
#include "hive_dump_timing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

extern char** environ;

namespace kv::bench {
namespace {

// One fixed argument vector, no shell: the hive path is passed as it is.
void dumpHive(std::string program, const std::filesystem::path& hive) {
  std::string file = hive.string();
  char* argv[] = {program.data(), file.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard error is discarded too, so a failing tool shows only its exit status in the
  // exception.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    throw std::runtime_error("cannot run " + program + " (is its package installed?): " + std::string(std::strerror(rc)));

  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + program + ": " + std::string(std::strerror(errno)));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(program + " failed on " + file + " (status " + std::to_string(status) + ")");
}

}  // namespace

std::chrono::steady_clock::duration timeHiveDump(const std::string& program,
                                                 const std::vector<std::filesystem::path>& hives) {
  const auto start = std::chrono::steady_clock::now();
  // The first failing hive throws and ends the loop, so no partial time is returned.
  for (const auto& hive : hives) dumpHive(program, hive);
  return std::chrono::steady_clock::now() - start;
}

}  // namespace kv::bench
