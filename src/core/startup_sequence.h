// The start-up sequence without the window's own steps: settings, run mode,
// rule files, single-product scan, first-run rule, exclusions, dialer list,
// product-key values, download folders and the system-start entries mapped
// back onto the settings.
#pragma once

#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/session.h"

namespace kv::core {

inline constexpr const char* kDialerList = "Dialer.tvs";

// `session` has its folders and product key. Returns the lines to log
// (files that could not be read).
std::vector<std::string> runStartupSequence(Session& session, const CommandLine& commandLine);

}  // namespace kv::core
