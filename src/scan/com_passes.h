// The deferred class, interface and type library passes: the rules the
// CLSID, Interface and Typelib kinds collected while the rule files were
// read, each list evaluated in one walk of the target's class registrations
// after all files.
#pragma once

#include <functional>
#include <string>

#include "rules/parse_params.h"
#include "scan/scan_context.h"
#include "scan/system_scan_state.h"

namespace kv::scan {

// Runs the CLSID, Interface and Typelib passes in that order. `status` gets
// the usage text of the pass's tag and the key being examined; `advance` is
// given steps that add up to the number of collected rules of each pass.
void runComPasses(ScanContext& scan, const SystemScanState& state, const rules::TParseParams& collected,
                  const std::function<void(int)>& advance, const std::function<void(const std::string&)>& status);

}  // namespace kv::scan
