// Deleting a folder with everything in it.
#pragma once

#include <string_view>

#include "platform/file_ops.h"
#include "platform/windows_target.h"

namespace kv::fix {

// A missing folder is already gone: complete, nothing removed. Links and
// junctions inside are removed themselves, never followed. A file named as
// the folder is refused. Every failure is listed; the rest goes on.
platform::TreeDeletion DeleteFolderTree(const platform::WindowsTarget& target, std::string_view folder);

}  // namespace kv::fix
