/*
 * Computes MD5 digests through OpenSSL's one-shot EVP call and renders them as hexadecimal text.
 */
#include "rules/md5_text.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/hex_text.h"
#include "rules/rule_error.h"

namespace kv::rules {

std::string md5UpperHex(std::string_view bytes) {
  std::array<std::uint8_t, 16> digest{};
  unsigned int length = 0;
  // Anything other than success with exactly a 16-byte digest throws.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
      length != digest.size()) {
    throw RuleError("MD5 digest failed");
  }
  return platform::upperHex(digest);
}

std::string md5LowerHex(std::string_view bytes) {
  std::string text = md5UpperHex(bytes);
  // Goes through unsigned char so that bytes above 127 never reach tolower as negative values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace kv::rules
