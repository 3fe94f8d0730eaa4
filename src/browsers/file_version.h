// The version of a browser's program file, from its version resource.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_ops.h"

namespace kv::browsers {

// Program files larger than this are not read for their version.
inline constexpr std::uint64_t kMaxVersionedFileSize = 256ull << 20;

// The four parts of the fixed file version, major first, joined by "."
// ("3.6.28.4335"); empty when the file is missing or has no version.
std::string fileVersionText(const platform::FileOps& files, std::string_view path);

}  // namespace kv::browsers
