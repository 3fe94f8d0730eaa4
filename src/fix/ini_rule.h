// Changing INI files of the target line by line, the way Windows' profile
// functions do: every line the change does not touch (comments, order,
// other sections) stays as it was, and the file keeps its encoding.
#pragma once

#include <string_view>

#include "fix/step_outcome.h"
#include "platform/windows_target.h"
#include "scan/scan_result.h"

namespace kv::fix {

// By the info line "Action": "Delete" removes the entry "Value" of section
// "Section" of the file "Filename" (done when it is gone); "Change" writes
// "NewData" to it; "Remove" writes "ActualData" without its first
// occurrence of "RemoveData" (ignoring case). A missing file fails.
StepOutcome ApplyIniRule(const platform::WindowsTarget& target, const scan::TMyScanResult& item);

// Removes every entry, in any section, whose data contains `text` (with
// regard to case). `removed` receives how many went.
StepOutcome RemoveIniEntriesContaining(const platform::WindowsTarget& target, std::string_view file,
                                       std::string_view text, int& removed);

}  // namespace kv::fix
