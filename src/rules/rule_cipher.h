// The ciphers of rule files and list files: Sapphire II keyed from a key text
// of the format (rule_file_keys.h). Every call starts from the freshly keyed
// state, so each enciphered piece (a whole file or one "#%" line) stands alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

class Sapphire;

class RuleCipher {
 public:
  // Rule files: key = RIPEMD-256 of the rule-file key text.
  static const RuleCipher& forRuleFiles();
  // List files: key = 320-bit Sapphire II hash of the list-file key text.
  static const RuleCipher& forListFiles();

  std::string encipher(std::string_view plain) const;
  std::string decipher(std::string_view cipher) const;

  // One "#%" line: the enciphered bytes in Base64, so the line stays
  // printable and free of line breaks. Text that is not Base64 fails.
  std::string encipherLine(std::string_view plain) const;
  std::optional<std::string> decipherLine(std::string_view printable) const;

 private:
  explicit RuleCipher(std::vector<std::uint8_t> key);
  std::string run(std::string_view in, std::uint8_t (Sapphire::*step)(std::uint8_t)) const;
  std::vector<std::uint8_t> key_;
};

}  // namespace kv::rules
