/*
 * Dispatches a message from another program of the product by exact comparison with a fixed table
 * of names and handlers; the skin row's handler does nothing here.
 */
#include "core/session_messages.h"

#include <array>

#include "core/message_channel.h"
#include "core/session_operations.h"

namespace kv::core {
namespace {

void windowOnly(Session&) {}

struct MessageRow {
  const char* message;
  void (*handle)(Session&);
};
constexpr std::array kMessages{
    MessageRow{kReloadIncludesMessage, reloadRuleFiles},
    MessageRow{kReloadSkinMessage, windowOnly},
};

}  // namespace

bool handleSessionMessage(Session& session, std::string_view message) {
  for (const MessageRow& row : kMessages) {
    // The first row that matches exactly, case included, handles the message.
    if (message == row.message) {
      row.handle(session);
      return true;
    }
  }
  return false;
}

}  // namespace kv::core
