// The Sapphire II stream cipher and hash (Michael Paul Johnson, 1995), written
// from its published description: a shuffled permutation of 0-255 with five
// indexes and feedback of both plain and cipher text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kv::rules {

class Sapphire {
 public:
  // A key of 1 to 255 bytes; longer keys use their first 255 bytes.
  explicit Sapphire(std::span<const std::uint8_t> key);
  // The unkeyed state used for hashing.
  static Sapphire forHashing();

  std::uint8_t encrypt(std::uint8_t plain);
  std::uint8_t decrypt(std::uint8_t cipher);

  // Ends a hash: feeds 255..0 through the cipher, then reads `length` bytes.
  std::vector<std::uint8_t> hashFinal(std::size_t length);

 private:
  Sapphire() = default;
  void shuffle();
  std::uint8_t keystream() const;

  std::array<std::uint8_t, 256> cards_{};
  std::uint8_t rotor_ = 0;
  std::uint8_t ratchet_ = 0;
  std::uint8_t avalanche_ = 0;
  std::uint8_t lastPlain_ = 0;
  std::uint8_t lastCipher_ = 0;
};

// The Sapphire II hash of `data` with a digest of `length` bytes.
std::vector<std::uint8_t> sapphireHash(std::span<const std::uint8_t> data, std::size_t length);

}  // namespace kv::rules
