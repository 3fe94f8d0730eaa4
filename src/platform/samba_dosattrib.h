// Samba's "user.DOSATTRIB" extended attribute, which carries the Windows
// attributes and creation time of files on file systems that have neither
// (ext4, tmpfs, ...). Two forms exist: the old text "0x22" and an NDR blob
// (the text, then a version and one of the xattr_DosInfo1..5 records).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/file_time.h"

namespace kv::platform {

inline constexpr const char* kSambaDosAttribXattr = "user.DOSATTRIB";

struct DosAttrib {
  std::optional<std::uint32_t> attributes;
  std::optional<FileTime> creationTime;
};

// nullopt when the blob is neither form. Never reads past `size`.
std::optional<DosAttrib> decodeDosAttrib(const std::uint8_t* data, std::size_t size);
// The version 3 blob: the one Samba wrote for years, which current Samba and
// the kernel's SMB server both read, and it begins with the "0x.." text that
// the oldest readers take.
std::vector<std::uint8_t> encodeDosAttrib(std::uint32_t attributes, FileTime creationTime);

}  // namespace kv::platform
