// A message of the program's table as the window shows it.
#pragma once

#include <QString>
#include <string_view>

#include "config/messages.h"

namespace kv::ui {

inline QString messageText(std::string_view key) { return QString::fromStdString(config::Message(key)); }

}  // namespace kv::ui
