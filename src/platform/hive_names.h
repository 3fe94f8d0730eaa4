// The file names under which Windows keeps its registry hives, so that code
// writing files onto a target can keep its hands off them.
#pragma once

#include "platform/win_path.h"

namespace kv::platform {

// Whether `path` (or the file whose stream it names) is a registry hive of
// an installation or one of its logs: the machine hives SOFTWARE, SYSTEM,
// SAM, SECURITY and DEFAULT in a "System32\config" folder, or a profile's
// NTUSER.DAT or UsrClass.dat anywhere, each also with ".LOG", ".LOG1" or
// ".LOG2". Names compare without regard to case.
bool isHiveFilePath(const WinPath& path);

}  // namespace kv::platform
