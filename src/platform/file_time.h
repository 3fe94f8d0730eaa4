// Windows FILETIME values: 100-nanosecond ticks since 1601-01-01 UTC, the
// form NTFS, Samba's xattrs and the rest of the program keep times in.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace kv::platform {

using FileTime = std::uint64_t;

// Times before 1601 become 0; times past the 64-bit range saturate.
FileTime fileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds);
FileTime fileTimeFromSystem(std::chrono::system_clock::time_point time);
std::chrono::system_clock::time_point systemFromFileTime(FileTime time);
// For utimensat and friends; nanoseconds are whole 100 ns ticks.
timespec timespecFromFileTime(FileTime time);

}  // namespace kv::platform
