/*
 * Binds a non-blocking AF_UNIX datagram socket at a path and sends single datagrams to such a
 * path. The constructor first probes the path by connecting a throwaway socket: success means a
 * live receiver, so it refuses; otherwise it unlinks any leftover file before binding, and the
 * destructor closes and unlinks it again. Both ends build their address through socketAddress, so
 * a path too long for sun_path fails on either side.
 */
#include "platform/local_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kv::platform {
namespace fs = std::filesystem;

namespace {

std::optional<sockaddr_un> socketAddress(const fs::path& file) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = file.native();
  // The path plus its terminating NUL must fit sun_path, so a path exactly sun_path long is
  // refused.
  if (text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

int openSocket() { return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

bool someoneListens(const sockaddr_un& address) {
  const int fd = openSocket();
  if (fd < 0) return false;
  const bool listening = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return listening;
}

}  // namespace

LocalSocket::LocalSocket(fs::path path) : path_(std::move(path)) {
  const auto address = socketAddress(path_);
  if (!address) throw LocalSocketError("the path is too long for a local socket");
  if (someoneListens(*address)) throw LocalSocketError("another program listens there");
  ::unlink(path_.c_str());
  fd_ = openSocket();
  if (fd_ < 0) throw LocalSocketError(std::strerror(errno));
  // errno is saved before close, which may overwrite it.
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    const int error = errno;
    ::close(fd_);
    throw LocalSocketError(std::strerror(error));
  }
}

LocalSocket::~LocalSocket() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

std::optional<std::string> LocalSocket::receive(std::size_t maxSize) {
  std::vector<char> buffer(maxSize);
  for (;;) {
    const ssize_t size = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (size >= 0) return std::string(buffer.data(), static_cast<std::size_t>(size));
    // EINTR retries; any other error, including EAGAIN when nothing waits, gives nullopt, while a
    // zero-length datagram gives an empty string.
    if (errno != EINTR) return std::nullopt;
  }
}

bool sendLocalDatagram(const fs::path& path, std::string_view datagram) {
  const auto address = socketAddress(path);
  if (!address) return false;
  const int fd = openSocket();
  if (fd < 0) return false;
  const bool sent = ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&*address),
                             sizeof *address) == static_cast<ssize_t>(datagram.size());
  ::close(fd);
  return sent;
}

}  // namespace kv::platform
