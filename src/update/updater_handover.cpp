/*
 * Starts the updater as a child process with posix_spawn and an argument vector. updaterCommand
 * builds that vector, and runAndWait polls waitpid every kPollInterval until the child exits or
 * the limit passes. startDetached hands the child's pid to a detached thread that reaps it.
 */
#include "update/updater_handover.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "rules/component_file_names.h"

// The process environment, passed on to the child unchanged.
extern char** environ;

namespace kv::update {
namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

// Taken by value because posix_spawn wants mutable char pointers into strings that live until the
// call returns.
std::optional<pid_t> spawn(std::vector<std::string> command, const std::filesystem::path& workingFolder) {
  if (command.empty()) return std::nullopt;
  std::vector<char*> args;
  for (std::string& arg : command) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child changes to workingFolder before exec, leaving the parent's working folder alone.
  posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  pid_t pid = 0;
  // posix_spawn takes args[0] as a path and does not search PATH, so the first element must name
  // the program's file, as updaterCommand's does.
  const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::nullopt;
  return pid;
}

}  // namespace

std::vector<std::string> updaterCommand(const std::filesystem::path& programFolder,
                                        const std::filesystem::path& dataFolder, const UpdaterFlags& flags) {
  std::vector<std::string> command{(programFolder / rules::hostFileName(kUpdaterProgram)).string(),
                                   "--data=" + dataFolder.string(), "/search"};
  if (flags.autoUpdate) command.emplace_back("/autoupdate");
  if (flags.autoClose) command.emplace_back("/autoclose");
  if (flags.taskbarHide) command.emplace_back("/taskbarhide");
  return command;
}

std::optional<int> runAndWait(const std::vector<std::string>& command, const std::filesystem::path& workingFolder,
                              std::chrono::milliseconds limit) {
  const auto pid = spawn(command, workingFolder);
  if (!pid) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(*pid, &status, WNOHANG);
    if (done == *pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // A child ended by a signal gives no exit code.
      return std::nullopt;
    }
    // At the deadline the child is left running and unreaped.
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool startDetached(const std::vector<std::string>& command, const std::filesystem::path& workingFolder) {
  const auto pid = spawn(command, workingFolder);
  if (!pid) return false;
  // Collects its exit status so that it leaves no zombie behind.
  std::thread([pid = *pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace kv::update
