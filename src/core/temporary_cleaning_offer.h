// The offer, before an interactive scan, to empty the target's temporary
// folders first: thousands of forgotten temporary files slow a full scan.
#pragma once

#include "core/session.h"

namespace kv::core {

// Whether the scan start asks at all: not in an unattended or hidden run,
// not once the user turned the offer off, not when a tweak disables it.
bool offersTemporaryCleaning(const Session& s);

// Asks when there are more temporary files than the minimum and the user
// still wants to be asked, deletes them on Yes, and returns whether to offer
// again next time. A failure is written to the event log and the scan goes
// on.
bool offerTemporaryCleaning(Session& s);

}  // namespace kv::core
