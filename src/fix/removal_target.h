// What the removal primitives act on: the target's drives and registry (its
// restart list lives in the SYSTEM hive) and the tools component when it
// loaded.
#pragma once

#include "platform/windows_target.h"
#include "rules/component_tools.h"

namespace kv::fix {

struct RemovalTarget {
  platform::WindowsTarget& target;
  const rules::TTVXToolsLibrary* tools = nullptr;  // null when it did not load
};

}  // namespace kv::fix
