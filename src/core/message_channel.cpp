/*
 * Wraps a local datagram socket in the data folder as the running program's message inbox. Binding
 * errors are turned into MessageChannelError with the socket's path. Receiving drains whatever is
 * waiting and drops datagrams that are too long. postMessage is the sending side, used by other
 * programs.
 */
#include "core/message_channel.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

platform::LocalSocket bindChannel(const fs::path& file) {
  try {
    return platform::LocalSocket(file);
  } catch (const platform::LocalSocketError& e) {
    throw MessageChannelError("message channel " + file.string() + ": " + e.what());
  }
}

}  // namespace

MessageChannel::MessageChannel(const fs::path& dataFolder) : socket_(bindChannel(dataFolder / kChannelFile)) {}

std::vector<std::string> MessageChannel::receive() {
  std::vector<std::string> messages;
  // One byte more than a message may hold shows a longer datagram.
  while (auto datagram = socket_.receive(kMaxMessageSize + 1))
    if (datagram->size() <= kMaxMessageSize) messages.push_back(std::move(*datagram));
  return messages;
}

bool postMessage(const fs::path& dataFolder, std::string_view message) {
  // The length check comes first, so an over-long message is never sent and returns false.
  return message.size() <= kMaxMessageSize && platform::sendLocalDatagram(dataFolder / kChannelFile, message);
}

}  // namespace kv::core
