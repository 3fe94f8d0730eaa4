#include "rules/rule_id.h"

#include <cryptopp/crc.h>

#include <array>
#include <cstdint>

#include "platform/hex_text.h"

namespace kv::rules {
namespace {

constexpr std::string_view kSeparator = ":TVIRule#";

void update(CryptoPP::CRC32& crc, std::string_view text) {
  crc.Update(reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
}

}  // namespace

std::string computeRuleId(std::string_view kind, std::string_view rawFields) {
  CryptoPP::CRC32 crc;
  update(crc, kind);
  update(crc, kSeparator);
  update(crc, rawFields);
  // The digest comes least significant byte first; the ID is written the
  // other way round.
  std::array<std::uint8_t, CryptoPP::CRC32::DIGESTSIZE> digest{};
  crc.Final(digest.data());
  return platform::upperHex(std::array<std::uint8_t, 4>{digest[3], digest[2], digest[1], digest[0]});
}

}  // namespace kv::rules
