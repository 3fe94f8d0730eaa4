// The exports of a rule-kind plug-in: a shared library in the program
// folder's "Plugins/". Strings are zero-terminated 8-bit text; the plug-in
// owns every string it returns, which stays valid until its next call.
#pragma once

extern "C" {

// Required.
using GetPlugInTypeFn = int (*)();
using GetDetectionNameFn = const char* (*)();  // the rule kind the plug-in evaluates
using GetAuthorFn = const char* (*)();
// Given the rule's fields as comma text; returns result lines, one a line.
using DoCheckFn = const char* (*)(const char* fields);
// Optional: told the program's version and build date once after loading.
using TellMeVersionFn = void (*)(int major, int minor, int release, int build, const char* buildDate);
}

namespace kv::rules::plugin_exports {
inline constexpr const char* kGetPlugInType = "GetPlugInType";
inline constexpr const char* kGetDetectionName = "GetDetectionName";
inline constexpr const char* kGetAuthor = "GetAuthor";
inline constexpr const char* kDoCheck = "DoCheck";
inline constexpr const char* kTellMeVersion = "TellMeVersion";
}  // namespace kv::rules::plugin_exports
