// The result lines the internal converters write for their hits (registry
// value, file and folder lines), read back by addResultLines.
#pragma once

#include <string>
#include <string_view>

#include "scan/fix_types.h"
#include "scan/registry_locations.h"

namespace kv::scan {

// `fixType` is ftRegistryValue or ftRegistryChange.
std::string registryValueLine(TTarvexMainType mainType, TTarvexFixType fixType, std::string_view tag,
                              const RegistryLocation& at, std::string_view valueName);
std::string fileLine(TTarvexMainType mainType, std::string_view tag, std::string_view path,
                     std::string_view fileName);
std::string folderLine(TTarvexMainType mainType, std::string_view tag, std::string_view folder);

}  // namespace kv::scan
