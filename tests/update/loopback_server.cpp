/*
 * Runs update_server.py under python3 as a child process that serves root and writes its port and
 * proxy log into work. The constructor waits for the port file, and the destructor terminates and
 * reaps the child. url and proxyLog read what the server left behind.
 */
#include "loopback_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace kv::test {
namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(KV_TEST_DATA) / "update_server.py";

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

LoopbackServer::LoopbackServer(const fs::path& root, const fs::path& work) : log_(work / "proxy.log") {
  const fs::path portFile = work / "server.port";
  std::vector<std::string> args{"python3", kScript.string(), root.string(), portFile.string(), log_.string()};
  std::vector<char*> argv;
  // argv points into the strings of args, which must stay alive until the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Its output goes to a file: a server holding the test's own output open
  // would keep whoever reads it waiting.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = (work / "server.log").string();
  // stdout goes to server.log, created or emptied, and stderr is duplicated onto it.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const int error = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start python3 for the loopback server");
  // Up to 200 waits of 50 ms, about ten seconds, for the server to write its port.
  for (int i = 0; i < 200 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // atoi yields 0 for a missing or empty file, which the check below turns into an error.
  port_ = std::atoi(readText(portFile).c_str());
  if (port_ <= 0) throw std::runtime_error("the loopback server did not start");
}

// SIGTERM, then waitpid, so the child is reaped before the object goes.
LoopbackServer::~LoopbackServer() {
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

std::string LoopbackServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + std::string(path);
}

std::string LoopbackServer::proxyLog() const { return readText(log_); }

}  // namespace kv::test
