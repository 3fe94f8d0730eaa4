// The search of the repair dialog: files of a given name anywhere below a
// folder of the target. Links and junctions are never entered, so a folder
// that links back to its parent cannot make the walk loop.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"

namespace kv::tools {

// The full paths of the files named `name` (without regard to case) in
// `folder` and every folder below it, folders in name order. `visit` is
// told each folder as it is entered. A folder that cannot be read is passed
// over.
std::vector<std::string> FindFilesNamed(const platform::FileOps& ops, std::string_view folder, std::string_view name,
                                        const std::function<void(const std::string&)>& visit = {});

}  // namespace kv::tools
