// The messages other programs of the product send to the running program
// ("reload the rule files", "reload the skin"): datagrams on a local socket
// in the data folder. The data folder is private to the account, so only the
// account's own programs can send; the socket's presence also tells them
// that the program runs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "platform/local_socket.h"

namespace kv::core {

inline constexpr const char* kReloadSkinMessage = "TarvexKV.WM_RELOADSKIN";
inline constexpr const char* kReloadIncludesMessage = "TarvexKV.WM_RELOADINCLUDES";
inline constexpr const char* kChannelFile = "TarvexKV.running";
// Longer datagrams are no message of ours and are dropped.
inline constexpr std::size_t kMaxMessageSize = 256;

// The channel cannot be opened; says where and why.
class MessageChannelError : public CoreError {
 public:
  using CoreError::CoreError;
};

// The receiving end, held by the running program from start to exit.
class MessageChannel {
 public:
  // Takes over a socket left by a program that ended without removing it.
  // Throws MessageChannelError when another program listens there or the
  // socket cannot be made.
  explicit MessageChannel(const std::filesystem::path& dataFolder);
  MessageChannel(const MessageChannel&) = delete;
  MessageChannel& operator=(const MessageChannel&) = delete;

  // For an event loop to wait on.
  int fd() const { return socket_.fd(); }
  // The messages waiting now, oldest first; never blocks.
  std::vector<std::string> receive();

 private:
  platform::LocalSocket socket_;
};

// False when no program listens on `dataFolder` (or the message is too long).
bool postMessage(const std::filesystem::path& dataFolder, std::string_view message);

}  // namespace kv::core
