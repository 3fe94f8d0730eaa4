// The local date and time as text, in strftime's forms ("%Y-%m-%d %H:%M:%S").
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace kv::platform {

std::string localTimeText(std::time_t when, const char* format);
std::string localTimeText(std::chrono::system_clock::time_point when, const char* format);

}  // namespace kv::platform
