// Shredding a file: overwritten and deleted by the tools component. Without
// the component nothing is shredded, so a fix that asked for it fails.
#pragma once

#include <string_view>

#include "rules/component_tools.h"

namespace kv::fix {

inline bool ShredFile(const rules::TTVXToolsLibrary* tools, int passes, std::string_view path) {
  return tools && tools->ShredFile(passes, path);
}

}  // namespace kv::fix
