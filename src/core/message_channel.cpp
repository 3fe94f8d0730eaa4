#include "core/message_channel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace kv::core {
namespace fs = std::filesystem;

namespace {

std::optional<sockaddr_un> socketAddress(const fs::path& file) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = file.native();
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

[[noreturn]] void fail(const fs::path& file, const std::string& what) {
  throw MessageChannelError("message channel " + file.string() + ": " + what);
}

}  // namespace

MessageChannel::MessageChannel(const fs::path& dataFolder) : path_(dataFolder / kChannelFile) {
  const auto address = socketAddress(path_);
  if (!address) fail(path_, "the path is too long for a local socket");
  if (someoneListens(*address)) fail(path_, "another program listens there");
  ::unlink(path_.c_str());
  fd_ = openSocket();
  if (fd_ < 0) fail(path_, std::strerror(errno));
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    const int error = errno;
    ::close(fd_);
    fail(path_, std::strerror(error));
  }
}

MessageChannel::~MessageChannel() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

std::vector<std::string> MessageChannel::receive() {
  std::vector<std::string> messages;
  char buffer[kMaxMessageSize + 1];
  for (;;) {
    const ssize_t size = ::recv(fd_, buffer, sizeof buffer, 0);
    if (size < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (static_cast<std::size_t>(size) <= kMaxMessageSize) messages.emplace_back(buffer, static_cast<std::size_t>(size));
  }
  return messages;
}

bool postMessage(const fs::path& dataFolder, std::string_view message) {
  const auto address = socketAddress(dataFolder / kChannelFile);
  if (!address || message.size() > kMaxMessageSize) return false;
  const int fd = openSocket();
  if (fd < 0) return false;
  const bool sent = ::sendto(fd, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&*address),
                             sizeof *address) == static_cast<ssize_t>(message.size());
  ::close(fd);
  return sent;
}

}  // namespace kv::core
