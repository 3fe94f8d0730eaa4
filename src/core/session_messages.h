// What the running program does with a message from another program of the
// product.
#pragma once

#include <string_view>

#include "core/session.h"

namespace kv::core {

// "Reload the rule files" rebuilds the catalogue and file sets, keeping the
// user's marks. The skin belongs to the window, which handles its message
// itself. False for a message that is not ours.
bool handleSessionMessage(Session& session, std::string_view message);

}  // namespace kv::core
