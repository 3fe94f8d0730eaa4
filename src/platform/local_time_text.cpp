/*
 * Formats times as local text via localtime_r and strftime.
 */
#include "platform/local_time_text.h"

namespace kv::platform {

std::string localTimeText(std::time_t when, const char* format) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[128];
  // strftime gives 0 when the text exceeds 128 bytes, so an overlong result comes back empty.
  const std::size_t size = std::strftime(text, sizeof text, format, &local);
  return std::string(text, size);
}

std::string localTimeText(std::chrono::system_clock::time_point when, const char* format) {
  return localTimeText(std::chrono::system_clock::to_time_t(when), format);
}

}  // namespace kv::platform
