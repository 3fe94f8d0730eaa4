// Fixing from the session: the fix manager set up for the target and the
// data folder, the fix run over the checked items of the last scan, and the
// automatic fix that follows an unattended scan.
#pragma once

#include "core/session.h"
#include "fix/fix_run.h"

namespace kv::core {

// Creates the session's fix manager once the target, the tools component,
// the configuration and the exclusions are there.
void setUpFixManager(Session& s);

// "Select all": every result item with a check box is checked.
void checkAllFixable(scan::ResultsTree& tree);

// The fix run over the checked items of the last scan; its confirmation is
// asked through the session's asker.
fix::FixRunReport fixCheckedItems(Session& s);

// After an unattended scan with "/autofix": unless only the items that
// arrived checked may go ("/onlyspyware"), every fixable item is checked;
// then the checked items are fixed when the scan counted any. A wanted
// rescan ("RerunAfterFix") is only noted: it starts after the end-of-scan
// handling has returned.
void runAutomaticFix(Session& s);

}  // namespace kv::core
