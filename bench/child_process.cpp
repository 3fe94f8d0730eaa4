/*
 * Starts a program with posix_spawnp, with its standard output sent to a file, then waits for it
 * with wait4. It returns that child's wall time and its ru_maxrss. The spawner's own peak is read
 * just before the spawn, so the result can say whether the child's figure may only be inherited
 * from this process.
 */
#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "bench_run.h"

extern char** environ;

namespace kv::bench {

ChildFigures runChild(std::vector<std::string> args, const std::filesystem::path& output) {
  if (args.empty()) throw std::invalid_argument("runChild: no program given");
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Read before spawning: the child's peak starts from this process's memory, so a child peak not
  // above this figure may be ours.
  const double spawnerPeakMiB = peakRssMiB();
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    throw std::runtime_error("cannot start " + args[0] + " (is it installed?): " + std::string(std::strerror(spawned)));

  int status = 0;
  struct rusage usage {};
  // wait4 is retried when a signal interrupts it; the rusage it fills describes only this child.
  while (::wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + args[0] + ": " + std::string(std::strerror(errno)));
  const double childPeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  const ChildFigures figures{std::chrono::steady_clock::now() - start, childPeakMiB, childPeakMiB > spawnerPeakMiB};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command;
    // The command line is rebuilt only for the error message, with arguments joined by single
    // spaces.
    for (const auto& arg : args) command += (command.empty() ? "" : " ") + arg;
    throw std::runtime_error(command + " failed (status " + std::to_string(status) + ")");
  }
  return figures;
}

}  // namespace kv::bench
