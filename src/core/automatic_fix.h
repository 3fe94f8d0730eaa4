// Fixing from the session: the fix manager set up for the target and the
// data folder, and the automatic fix that follows an unattended scan. The
// fix run itself is fixCheckedItems in core/session_operations.h.
#pragma once

#include "core/session.h"

namespace kv::core {

// Creates the session's fix manager once the target, the tools component,
// the configuration and the exclusions are there.
void setUpFixManager(Session& s);

// "Select all": every result item with a check box is checked.
void checkAllFixable(scan::ResultsTree& tree);

// After an unattended scan with "/autofix": unless only the items that
// arrived checked may go ("/onlyspyware"), every fixable item is checked;
// then the checked items are fixed when the scan counted any. A wanted
// rescan ("RerunAfterFix") is only noted: it starts after the end-of-scan
// handling has returned.
void runAutomaticFix(Session& s);

}  // namespace kv::core
