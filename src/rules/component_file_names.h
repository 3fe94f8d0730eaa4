// The one place where the file names of the external components and helper
// programs become host file names: a ".dll" is the shared object
// "lib<name>.so" (the form the linker and CMake give a library), and an
// ".exe" loses its extension.
#pragma once

#include <string>
#include <string_view>

namespace kv::rules {

inline constexpr std::string_view kToolsComponent = "kelvra.dll";
inline constexpr std::string_view kAdvCheckComponent = "fileprobe.dll";

// "kelvra.dll" -> "libkelvra.so", "KVUpdate.exe" -> "KVUpdate"; any other
// name is returned as it is. Extensions are matched without regard to case.
std::string hostFileName(std::string_view windowsName);

}  // namespace kv::rules
