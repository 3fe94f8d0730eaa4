// Immunization without a window: the rows of the Immunize page run as the
// page runs them (a check over every row, immunize and undo over the
// checked rows), then the table of rows and counts is printed.
#pragma once

#include <ostream>

#include "core/session.h"
#include "immunize/immunizer.h"

namespace kv::core {

// `debugLog`: whether the registry immunizers also log what survives an
// undo. Returns the exit code; rows that could not be written are named on
// `err` with the reason.
int runUnattendedImmunize(Session& s, immunize::ImmunizeAction action, bool debugLog, std::ostream& out,
                          std::ostream& err);

}  // namespace kv::core
