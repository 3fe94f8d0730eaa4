// Datagram sockets named by a path in the file system (AF_UNIX): how the
// account's own programs reach a running one. Sockets never block.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace kv::platform {

// Why a socket could not be bound.
class LocalSocketError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// The receiving end, bound at its path until it goes; the socket file goes
// with it.
class LocalSocket {
 public:
  // Takes over a socket file left by a program that ended without removing
  // it. Throws LocalSocketError when the path is too long for a socket,
  // another program listens there, or the socket cannot be made.
  explicit LocalSocket(std::filesystem::path path);
  ~LocalSocket();
  LocalSocket(const LocalSocket&) = delete;
  LocalSocket& operator=(const LocalSocket&) = delete;

  // For an event loop to wait on.
  int fd() const { return fd_; }
  // The next datagram waiting, cut at `maxSize` bytes; nullopt when none is.
  std::optional<std::string> receive(std::size_t maxSize);

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// False when nobody listens at `path` or the datagram was not taken whole.
bool sendLocalDatagram(const std::filesystem::path& path, std::string_view datagram);

}  // namespace kv::platform
