// The rule-file container: a plain text, or "TVI" + the 64-bit little-endian
// length of the text + the enciphered zlib stream of the text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

// Rule and list files come from the disk being cleaned; nothing larger than
// this is read, and an enciphered file may not declare a longer text.
inline constexpr std::uint64_t kMaxRuleFileBytes = 128u << 20;
inline constexpr std::int64_t kMaxRuleTextBytes = 128 << 20;

enum class RuleFileForm { Plain, Enciphered };

RuleFileForm ruleFileForm(std::string_view bytes);

// The text lines of a rule file's content. Plain lines come as stored (the
// caller decodes single lines); an enciphered file that is truncated, does not
// decipher or inflate, or declares more text than it holds gives no lines.
std::vector<std::string> ruleFileTextLines(std::string_view bytes);

// The enciphered text of an enciphered file, or nothing when it fails.
std::optional<std::string> decodeEncipheredRuleFile(std::string_view bytes);
// The writer's side: the whole enciphered file for `text`.
std::string encodeEncipheredRuleFile(std::string_view text);

// The bytes of a file, or nothing when it is missing, unreadable or larger
// than kMaxRuleFileBytes.
std::optional<std::string> readRuleFileBytes(const std::filesystem::path& path);

}  // namespace kv::rules
