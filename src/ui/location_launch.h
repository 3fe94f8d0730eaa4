// Carries out a launch plan on the host: a folder is shown in the file
// manager, the user's own program is started with the location as its only
// argument (never through a shell), a registry location is told and put on
// the clipboard. A failure tells "ExecuteError".
#pragma once

#include "core/asking.h"
#include "core/launch_plan.h"

namespace kv::ui {

void launchLocation(const core::LaunchPlan& plan, core::Asker& asker);

}  // namespace kv::ui
