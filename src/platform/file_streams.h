// Alternate data streams of host files, kept as "user.<stream>" extended
// attributes, the way ntfs-3g shows them with streams_interface=xattr. Stream
// names are matched without regard to case, as NTFS does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kv::platform {

struct StreamInfo {
  std::string name;
  std::uint64_t size = 0;
};

namespace host {

// The file's named streams; attributes that only look like streams
// (Samba's, desktop metadata) are left out.
std::vector<StreamInfo> listStreams(const std::filesystem::path& file, std::error_code& ec);
// The stored name of stream `name`: the exact name first, else the first
// match without regard to case; nullopt when there is none.
std::optional<std::string> findStream(const std::filesystem::path& file, std::string_view name,
                                      std::error_code& ec);
// no_such_file_or_directory when the stream is absent.
std::vector<std::uint8_t> readStream(const std::filesystem::path& file, std::string_view name,
                                     std::error_code& ec);
// Replaces the stream when one matches `name`, keeping its stored name.
// file_too_large when the host file system cannot hold that much in an
// extended attribute (ext4 keeps about one block).
void writeStream(const std::filesystem::path& file, std::string_view name, const std::vector<std::uint8_t>& data,
                 std::error_code& ec);
void deleteStream(const std::filesystem::path& file, std::string_view name, std::error_code& ec);

}  // namespace host
}  // namespace kv::platform
