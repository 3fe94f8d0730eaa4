/*
 * Joins action, path and the reason, or the code's message, into one line.
 */
#include "platform/file_error.h"

namespace kv::platform {

std::string FileError::message() const {
  return "Cannot " + action + " " + path + ": " + (reason.empty() ? code.message() : reason);
}

}  // namespace kv::platform
