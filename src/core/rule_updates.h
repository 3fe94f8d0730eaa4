// The program's side of updating its rules: where it reads them from, and
// handing over to the updater, interactively or waited for in an unattended
// run, which then reloads the rules before it scans.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "core/session.h"

namespace kv::core {

// The "Includes" folder the rules are read from: the data folder's once the
// updater installed there, else the program folder's.
std::filesystem::path rulesFolder(const Session& s);
bool rulesUpdatedInDataFolder(const Session& s);
// "Last detection update: <date>" of the rules read, or the text that none
// is installed.
std::string detectionDateText(const Session& s);

// Starts the updater without waiting (the "Search for updates" action);
// false when it could not be started.
bool startUpdater(const Session& s);

// The unattended update: runs the updater, waits for it, and when it says
// it installed new rules reloads them at once, so that the scan that follows
// uses them. An updater that cannot be started or fails leaves the rules as
// they were; its own message went to the error stream.
void runUnattendedUpdate(Session& s, std::ostream& out, std::ostream& err);

}  // namespace kv::core
