// The rule-file container: a plain text, or "TVI" + the 64-bit little-endian
// length of the text + the enciphered zlib stream of the text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_error.h"

namespace kv::rules {

// Rule and list files come from the disk being cleaned; nothing larger than
// this is read, and an enciphered file may not declare a longer text.
inline constexpr std::uint64_t kMaxRuleFileBytes = 128u << 20;
inline constexpr std::int64_t kMaxRuleTextBytes = 128 << 20;

// Why a rule file cannot be used, in one line.
class RuleFileError : public RuleError {
 public:
  using RuleError::RuleError;
};

enum class RuleFileForm { Plain, Enciphered };

RuleFileForm ruleFileForm(std::string_view bytes);

// The text lines of a rule file's content. Plain lines come as stored (the
// caller decodes single lines). Throws RuleFileError when an enciphered file
// is cut short, does not decipher or inflate, or declares another length
// than its text has.
std::vector<std::string> ruleFileTextLines(std::string_view bytes);

// The writer's side: the whole enciphered file for `text`.
std::string encodeEncipheredRuleFile(std::string_view text);

// The bytes of a regular file, or of the regular file a link names. Throws
// RuleFileError when it is missing, something else (a folder or a named
// pipe is never opened), unreadable or larger than kMaxRuleFileBytes.
std::string readRuleFile(const std::filesystem::path& path);
// The same, or nothing instead of the error.
std::optional<std::string> readRuleFileBytes(const std::filesystem::path& path);

}  // namespace kv::rules
