// The reports' properties of a file a result names (size, MD5, last write),
// read from the target's drive.
#pragma once

#include "platform/drive_map.h"
#include "scan/report_format.h"

namespace kv::scan {

// A reader over `drives`, which must outlive it. A file that cannot be read
// gets size 0 and the MD5 of no content; a folder or missing path no date.
FilePropertiesReader targetFileProperties(const platform::DriveMap& drives);

}  // namespace kv::scan
