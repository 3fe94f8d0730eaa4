/*
 * Wraps a Sapphire stream cipher keyed per file kind: rule files use a RIPEMD-256 digest of their
 * key text, and list files a Sapphire hash of theirs. Each call starts from a freshly keyed state,
 * so a string must be enciphered or deciphered in one call, and separate calls are independent.
 * encipherLine and decipherLine add Base64 on top so that a line of cipher text is printable.
 */
#include "rules/rule_cipher.h"

#include <cryptopp/ripemd.h>
#include <openssl/evp.h>

#include "rules/rule_file_keys.h"
#include "rules/sapphire.h"

namespace kv::rules {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::uint8_t> ripemd256(std::string_view text) {
  CryptoPP::RIPEMD256 hash;
  std::vector<std::uint8_t> digest(CryptoPP::RIPEMD256::DIGESTSIZE);
  hash.CalculateDigest(digest.data(), bytesOf(text).data(), text.size());
  return digest;
}

Sapphire keyedState(const std::vector<std::uint8_t>& key) {
  Sapphire state(key);
  // The IV bytes are run through encrypt and their output discarded, only to move the state on
  // before the data is processed.
  for (std::uint8_t b : keys::kCipherIv) state.encrypt(b);
  return state;
}

}  // namespace

RuleCipher::RuleCipher(std::vector<std::uint8_t> key) : key_(std::move(key)) {}

const RuleCipher& RuleCipher::forRuleFiles() {
  // A function-local static, built once on first use with thread-safe initialisation.
  static const RuleCipher cipher(ripemd256(keys::ruleFileKeyText()));
  return cipher;
}

const RuleCipher& RuleCipher::forListFiles() {
  static const RuleCipher cipher(sapphireHash(bytesOf(keys::listFileKeyText()), keys::kListFileHashBytes));
  return cipher;
}

// step is encrypt or decrypt, applied byte by byte from the same starting state, so the output
// length always equals the input length.
std::string RuleCipher::run(std::string_view in, std::uint8_t (Sapphire::*step)(std::uint8_t)) const {
  Sapphire state = keyedState(key_);
  std::string out(in.size(), '\0');
  for (std::size_t i = 0; i < in.size(); ++i)
    out[i] = static_cast<char>((state.*step)(static_cast<std::uint8_t>(in[i])));
  return out;
}

std::string RuleCipher::encipher(std::string_view plain) const { return run(plain, &Sapphire::encrypt); }

std::string RuleCipher::decipher(std::string_view cipher) const { return run(cipher, &Sapphire::decrypt); }

std::string RuleCipher::encipherLine(std::string_view plain) const {
  const std::string cipher = encipher(plain);
  // Base64 needs 4 characters per 3 bytes, rounded up, plus one for the NUL the encoder writes.
  // For example, 5 bytes need a 9-byte buffer, which is cut back to the 8 characters written.
  std::string printable(4 * ((cipher.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(printable.data()),
                                      bytesOf(cipher).data(), static_cast<int>(cipher.size()));
  printable.resize(static_cast<std::size_t>(written));
  return printable;
}

std::optional<std::string> RuleCipher::decipherLine(std::string_view printable) const {
  // Output from this encoder is always a multiple of 4 long, so other lengths are rejected before
  // decoding.
  if (printable.size() % 4 != 0) return std::nullopt;
  // An empty line is valid and deciphers to an empty string, not nullopt.
  if (printable.empty()) return std::string();
  std::string cipher(printable.size() / 4 * 3, '\0');
  const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(cipher.data()),
                                      bytesOf(printable).data(), static_cast<int>(printable.size()));
  // A negative result means a character outside the Base64 alphabet.
  if (written < 0) return std::nullopt;
  // The block decoder counts the padding as zero bytes; drop them again.
  std::size_t padding = 0;
  if (printable.back() == '=') ++padding;
  if (printable.size() >= 2 && printable[printable.size() - 2] == '=') ++padding;
  // Example: "QUI=" decodes to 3 bytes, one of which is padding, which leaves 2.
  cipher.resize(static_cast<std::size_t>(written) - padding);
  return decipher(cipher);
}

}  // namespace kv::rules
