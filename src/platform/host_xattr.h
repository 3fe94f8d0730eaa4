// Extended attributes of host files, read and written on the entry itself
// (a symlink is never followed), with the kernel's size limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kv::platform::host {

// Linux's limits for one value and for the list of names.
inline constexpr std::size_t kMaxXattrValueBytes = 65536;
inline constexpr std::size_t kMaxXattrListBytes = 65536;

// nullopt with `ec` clear when the attribute is absent or the file system
// has none; `ec` set on any other failure.
std::optional<std::vector<std::uint8_t>> readXattr(const std::filesystem::path& path, const std::string& name,
                                                   std::error_code& ec);
void writeXattr(const std::filesystem::path& path, const std::string& name, const std::uint8_t* data,
                std::size_t size, std::error_code& ec);
void removeXattr(const std::filesystem::path& path, const std::string& name, std::error_code& ec);
// All names, in the file system's order; empty when it has none.
std::vector<std::string> listXattrs(const std::filesystem::path& path, std::error_code& ec);

}  // namespace kv::platform::host
