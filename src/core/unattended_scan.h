// The scan of an unattended run: started from the command line, waited for
// while its calls are served, and summed up for the technician.
#pragma once

#include <ostream>

#include "core/session.h"

namespace kv::core {

// Runs one scan to its end and prints how many problems it found and where
// its reports are. Returns the exit code: a refused or failed scan prints a
// one-line reason on `err` and leaves no results file behind.
int runUnattendedScan(Session& s, std::ostream& out, std::ostream& err);

}  // namespace kv::core
