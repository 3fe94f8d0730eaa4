/*
 * A byte-wise stream cipher and hash over a 256-card permutation with five byte indexes. The key
 * constructor permutes the cards with draws that KeyDraw takes from the key. Each encrypt or
 * decrypt shuffles the cards, XORs the byte with a keystream byte and feeds both plain and cipher
 * bytes back into the state. Decrypting therefore needs the same key and the same byte sequence.
 * Hashing starts from a fixed unkeyed state, encrypts the data, discards the output, and lets
 * hashFinal produce the digest.
 */
#include "rules/sapphire.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace kv::rules {
namespace {

constexpr std::size_t kMaxKeyBytes = 255;
// After this many rejected draws a key byte is reduced by modulo instead, so
// that a pathological key cannot loop for long.
constexpr int kKeyRandRetries = 11;

// Draws a number from 0 to limit out of the key, mixed with the cards so far.
class KeyDraw {
 public:
  KeyDraw(std::span<const std::uint8_t> key, const std::array<std::uint8_t, 256>& cards)
      : key_(key), cards_(cards) {}

  std::uint8_t next(unsigned limit) {
    if (limit == 0) return 0;
    // Smallest all-ones mask covering limit: limit 5 gives 7, limit 200 gives 255.
    unsigned mask = 1;
    while (mask < limit) mask = (mask << 1) + 1;
    unsigned value = 0;
    int tries = 0;
    do {
      // Reads the cards while they are being permuted, so each draw depends on the swaps before
      // it.
      rsum_ = static_cast<std::uint8_t>(cards_[rsum_] + key_[pos_++]);
      if (pos_ >= key_.size()) {
        pos_ = 0;
        // So that "aaaa" and "aaaaaaaa" give different permutations.
        rsum_ = static_cast<std::uint8_t>(rsum_ + key_.size());
      }
      value = mask & rsum_;
      // Past the retries the value is reduced below limit, which always ends the loop; with mask 7
      // and limit 5, a value of 7 becomes 2.
      if (++tries > kKeyRandRetries) value %= limit;
    } while (value > limit);
    return static_cast<std::uint8_t>(value);
  }
  std::uint8_t rsum() const { return rsum_; }

 private:
  std::span<const std::uint8_t> key_;
  const std::array<std::uint8_t, 256>& cards_;
  std::size_t pos_ = 0;
  std::uint8_t rsum_ = 0;
};

}  // namespace

Sapphire::Sapphire(std::span<const std::uint8_t> key) {
  std::iota(cards_.begin(), cards_.end(), 0);
  // An empty key leaves the identity permutation and all indexes at zero.
  if (key.empty()) return;
  key = key.first(std::min(key.size(), kMaxKeyBytes));
  KeyDraw draw(key, cards_);
  // Each card from 255 down to 0 swaps with a drawn one from 0 to i; at i = 0 the draw is 0 and
  // the card swaps with itself.
  for (int i = 255; i >= 0; --i) {
    const std::uint8_t other = draw.next(static_cast<unsigned>(i));
    std::swap(cards_[static_cast<std::size_t>(i)], cards_[other]);
  }
  // Key-dependent starting indexes keep the first outputs from revealing
  // which cards differ between two keys.
  rotor_ = cards_[1];
  ratchet_ = cards_[3];
  avalanche_ = cards_[5];
  lastPlain_ = cards_[7];
  lastCipher_ = cards_[draw.rsum()];
}

Sapphire Sapphire::forHashing() {
  Sapphire s;
  s.rotor_ = 1;
  s.ratchet_ = 3;
  s.avalanche_ = 5;
  s.lastPlain_ = 7;
  s.lastCipher_ = 11;
  for (std::size_t i = 0; i < 256; ++i) s.cards_[i] = static_cast<std::uint8_t>(255 - i);
  return s;
}

void Sapphire::shuffle() {
  // rotor_ is read before it steps on, and both indexes wrap at 256.
  ratchet_ = static_cast<std::uint8_t>(ratchet_ + cards_[rotor_++]);
  const std::uint8_t swaptemp = cards_[lastCipher_];
  cards_[lastCipher_] = cards_[ratchet_];
  cards_[ratchet_] = cards_[lastPlain_];
  cards_[lastPlain_] = cards_[rotor_];
  cards_[rotor_] = swaptemp;
  avalanche_ = static_cast<std::uint8_t>(avalanche_ + cards_[swaptemp]);
}

std::uint8_t Sapphire::keystream() const {
  // Sums of card values can pass 255: 200 + 100 = 300 reads card 44.
  const auto at = [this](unsigned i) { return cards_[i & 0xFF]; };
  return static_cast<std::uint8_t>(at(unsigned{at(ratchet_)} + at(rotor_)) ^
                                   at(at(unsigned{at(lastPlain_)} + at(lastCipher_) + at(avalanche_))));
}

std::uint8_t Sapphire::encrypt(std::uint8_t plain) {
  shuffle();
  lastCipher_ = static_cast<std::uint8_t>(plain ^ keystream());
  lastPlain_ = plain;
  return lastCipher_;
}

std::uint8_t Sapphire::decrypt(std::uint8_t cipher) {
  shuffle();
  lastPlain_ = static_cast<std::uint8_t>(cipher ^ keystream());
  lastCipher_ = cipher;
  return lastPlain_;
}

std::vector<std::uint8_t> Sapphire::hashFinal(std::size_t length) {
  for (int i = 255; i >= 0; --i) encrypt(static_cast<std::uint8_t>(i));
  std::vector<std::uint8_t> out(length);
  // Encrypting zero returns the keystream byte itself; a length of 0 gives an empty digest.
  for (auto& b : out) b = encrypt(0);
  return out;
}

std::vector<std::uint8_t> sapphireHash(std::span<const std::uint8_t> data, std::size_t length) {
  Sapphire s = Sapphire::forHashing();
  for (std::uint8_t b : data) s.encrypt(b);
  return s.hashFinal(length);
}

}  // namespace kv::rules
