// The item ID list of a shell link, as far as it names a file-system path:
// the "My Computer" root, a drive, then one file entry per folder and file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_view.h"
#include "platform/win_path.h"

namespace kv::platform {

// The path the items of `idList` (the list without its size field) name;
// "" when they name something else (a control panel item, a shell folder
// without a drive) or are malformed. 8-bit names are in `ansiCodePage`.
std::string pathFromIdList(ByteView idList, unsigned ansiCodePage);
// The items for a path on a drive, the terminating zero included.
std::vector<std::uint8_t> idListForPath(const WinPath& path, unsigned ansiCodePage);

}  // namespace kv::platform
