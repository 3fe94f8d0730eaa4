// Result lines: how plug-ins and the internal converters report hits. Each
// line is a main type name, "|", a fix type name, ":" and the fields as comma
// text, for example
//   Tarvex|RegyValue:"<$REG_BHO>","","HKEY_LOCAL_MACHINE","\SOFTWARE\X","Y","1",64
#pragma once

#include <string_view>

#include "scan/result_recipes.h"
#include "scan/scan_context.h"

namespace kv::scan {

// Adds a result for every usable line of `lines` (one per line break) under
// the product of `source`; lines that are malformed, name an unknown type or
// have too few fields are passed over. True when at least one result was
// accepted. The scan thread calls this with a plug-in's answer.
bool addResultLines(ScanContext& scan, const ResultSource& source, std::string_view lines);

}  // namespace kv::scan
