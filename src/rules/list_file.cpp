/*
 * Reads and writes list files, whose whole content is one enciphered block: reading deciphers it
 * with the list-file cipher and splits it into lines, and writing enciphers the given text.
 */
#include "rules/list_file.h"

#include <system_error>

#include "rules/rule_cipher.h"
#include "rules/rule_error.h"
#include "rules/rule_file_container.h"
#include "rules/text_lines.h"

namespace kv::rules {

bool ReadListFile(const std::filesystem::path& path, std::vector<std::string>& lines) {
  std::error_code ec;
  // An error while checking is treated as a missing file, not thrown.
  if (!std::filesystem::exists(path, ec)) return false;
  const auto bytes = readRuleFileBytes(path);
  if (!bytes) throw RuleError("cannot read list file " + path.string(), path.string());
  lines = decodeListFile(*bytes);
  return true;
}

std::vector<std::string> decodeListFile(std::string_view bytes) {
  return splitTextLines(RuleCipher::forListFiles().decipher(bytes));
}

std::string encodeListFile(std::string_view text) { return RuleCipher::forListFiles().encipher(text); }

}  // namespace kv::rules
