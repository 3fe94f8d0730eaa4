// A local date and time as a time point, so that tests hold in every time
// zone.
#pragma once

#include <chrono>
#include <ctime>

namespace kv::scan {

inline std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour = 0, int minute = 0,
                                                        int second = 0) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

}  // namespace kv::scan
