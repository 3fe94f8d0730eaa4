// Known answers computed by a separate transcription of the published
// reference code, so a slip in either shows up as a mismatch.
#include "rules/sapphire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hex_text.h"

namespace kv::rules {
namespace {

// Turns each character of text into one byte, to make keys and hash input.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

struct CipherCase {
  std::vector<std::uint8_t> key;
  std::string plain;
  std::string cipherHex;
};

TEST(Sapphire, EnciphersKnownAnswersAndDeciphersBack) {
  std::vector<std::uint8_t> key32;
  // A 32-byte key holding the bytes 1 to 32, used with eight zero bytes of plain text.
  for (int i = 1; i <= 32; ++i) key32.push_back(static_cast<std::uint8_t>(i));
  const std::vector<CipherCase> cases = {
      {bytes("abc"), "Hello, Sapphire!", "F87A1A4A0C51D21F9B9474CFC6BF24FA"},
      {key32, std::string(8, '\0'), "3C82D399FAEB10DF"},
  };
  for (const auto& c : cases) {
    Sapphire encrypt(c.key);
    std::vector<std::uint8_t> cipher;
    // Bytes are enciphered one at a time through the same instance, so each byte depends on the
    // ones before it.
    for (char ch : c.plain) cipher.push_back(encrypt.encrypt(static_cast<std::uint8_t>(ch)));
    EXPECT_EQ(platform::upperHex(cipher), c.cipherHex) << c.plain;

    // A fresh instance from the same key starts deciphering from the state that encryption started
    // from.
    Sapphire decrypt(c.key);
    std::string plain;
    for (std::uint8_t b : cipher) plain += static_cast<char>(decrypt.decrypt(b));
    EXPECT_EQ(plain, c.plain);
  }
}

TEST(Sapphire, HashesKnownAnswers) {
  // The second argument is the digest length in bytes: 20 give 40 hex digits and 40 give 80. The
  // empty input is hashed too.
  EXPECT_EQ(platform::upperHex(sapphireHash({}, 20)), "C1E0DF6CE706A32FB7B25B7AC55F436AD29C9FE5");
  EXPECT_EQ(platform::upperHex(sapphireHash(bytes("abc"), 40)),
            "4ACF17D911781571F053CE82E2F70CCE5470F410B717B9A699063814B6DF1F327C766773FC59830B");
}

}  // namespace
}  // namespace kv::rules
