// Re-importing a registry export (".reg" text) into the target's registry:
// what restores a registry backup.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/reg_export.h"
#include "platform/registry.h"

namespace kv::fix {

// Applies every key and value operation of the text in file order. A text
// in neither header form or with a line that does not read is refused as a
// whole (one failure naming the line, nothing applied). Nothing is committed
// here: the caller flushes the registry.
platform::ImportResult ImportRegText(const std::vector<std::uint8_t>& text, platform::Registry& registry,
                                     unsigned ansiCodePage);

// The same for a host file; a missing file does nothing. A file that cannot
// be read is one failure.
platform::ImportResult ImportRegFile(const std::filesystem::path& file, platform::Registry& registry,
                                     unsigned ansiCodePage);

}  // namespace kv::fix
