// The test's own web server on loopback (update_server.py of the test data):
// static files with injected faults, and a proxy that demands a login and
// records the header it got. Started by the constructor, ended by the
// destructor.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace kv::test {

class LoopbackServer {
 public:
  // Serves the files below `root`; `work` holds the port and proxy log files.
  LoopbackServer(const std::filesystem::path& root, const std::filesystem::path& work);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT/" + path
  std::string url(std::string_view path) const;
  // Each Proxy-Authorization header the proxy accepted, one a line.
  std::string proxyLog() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::filesystem::path log_;
};

}  // namespace kv::test
