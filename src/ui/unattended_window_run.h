// The unattended sequence of a run with a window (/autocheck, /autofix,
// /autoclose, /waitstart, ... without /taskbarhide): wait, remind of updates,
// scan (the fix follows at the end of the scan), close.
#pragma once

#include "core/session_operations.h"
#include "ui/main_window.h"

namespace kv::ui {

// Runs once, right after the window was first shown. Returns when the
// sequence is over; the window is closed when the run asked for it.
void runUnattendedSequence(TformMain& window, core::Session& session);

}  // namespace kv::ui
