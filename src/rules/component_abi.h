// The C interface of the two component libraries, shared by the libraries
// and the code that loads them. Texts are zero-terminated 8-bit strings;
// "true" is any non-zero answer. A string an export returns belongs to the
// library and goes back through its "FreeString" export. The tools
// component's paths are Windows paths of the target, found over the drive map
// handed to its "SetDriveMap".
#pragma once

namespace kv::rules::abi {

extern "C" {
// Both components.
using FreeStringFn = void (*)(char* text);
// platform::driveMapText(); non-zero when taken.
using SetDriveMapFn = int (*)(const char* driveMap);

// Tools component.
using PreparePathSolvePEFn = int (*)(int reserved);
// The location placeholder tables as PlaceholderTables::toText() writes
// them; non-zero when taken. Expansion uses the tables last taken.
using SetLocationTablesFn = int (*)(const char* tables);
using SolveEnvFn = char* (*)(const char* text);
using SolveEnvMultiFn = char* (*)(const char* text);  // one text per line
using CompareFilenamesFn = int (*)(const char* text, const char* pattern);
using CheckWinsockAndCleanFn = int (*)(const char* provider, const char* file, int flag, int apply);
using MyDeleteFileFn = int (*)(const char* path);
using ShredFileFn = int (*)(int passes, const char* path);
using RASInstalledFn = int (*)();
using CompatibilityCheckExFn = int (*)(const char* warning);
using RandomNameFn = char* (*)(int length);
using RandomUniqueNameFn = char* (*)(const char* folder, int length);
using WinSockCorruptedFn = int (*)();
using FixWinSockFn = int (*)();
using GetFlagNumberFn = int (*)();
using SetDebugModeFn = void (*)(int on);

// Advanced-check component.
using AdvancedCheckFn = int (*)(const char* path, const char* parameters);
using AdvancedCheckExFn = int (*)(const char* path, const char* parameters, int flags);
using GetEnvironmentSizeFn = int (*)();
using GetEnvironmentTextFn = int (*)(char* buffer, int size);
using SetMBoxHandleFn = void (*)(void* handle);
using GetMD5CacheCountFn = int (*)();
using GetMD5CacheItemFn = char* (*)(int index);
using GetFileMD5Fn = char* (*)(const char* path);
}

}  // namespace kv::rules::abi
