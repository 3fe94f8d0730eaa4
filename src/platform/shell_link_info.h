// The LinkInfo structure of a shell link: where its target lies, as a path
// on a local volume or below a network share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_view.h"
#include "platform/win_path.h"

namespace kv::platform {

// The target path `info` (the whole structure) names: the local base path
// and the common path suffix, or the network share's name and the suffix.
// "" when it names neither; nullopt when it is malformed. 8-bit text is in
// `ansiCodePage`.
std::optional<std::string> targetFromLinkInfo(ByteView info, unsigned ansiCodePage);
// The structure for a path on a drive or below a share, in 8-bit and UTF-16
// text both.
std::vector<std::uint8_t> linkInfoForPath(const WinPath& path, unsigned ansiCodePage);

}  // namespace kv::platform
