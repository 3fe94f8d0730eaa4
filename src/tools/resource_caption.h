// Captions that name a string resource, as helpers and providers store
// them: "@C:\x\res.dll,-101" or "@%SystemRoot%\system32\nlasvc.dll,-1000".
// The string comes from the string table of that PE file on the target, or
// of its language file (".mui") beside it or in a language folder beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/item_file.h"

namespace kv::tools {

// String `id` of the string table in a PE file's bytes; nullopt when the
// file is no PE file or has no such string.
std::optional<std::string> PeStringResource(std::span<const std::uint8_t> image, std::uint32_t id);

// The caption with its string resource put in; the caption as it stands
// when it names none, or when the file or the string is not there.
std::string ResolveCaption(std::string_view caption, ItemFileResolver& resolver, const TargetFiles& files);

}  // namespace kv::tools
