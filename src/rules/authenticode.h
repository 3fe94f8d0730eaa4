// Authenticode signatures of executables: the PKCS#7 block in the
// certificate table, checked against the file it sits in.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/pe_image.h"

namespace kv::rules {

struct AuthenticodeSignature {
  bool present = false;  // the certificate table holds a PKCS#7 signature
  // The digest it signs is this file's Authenticode hash and the signer's
  // signature over it holds. The chain is not judged: offline there is no
  // trust store of the target to judge it by.
  bool valid = false;
  std::string problem;  // why it is not valid
  // The signer certificate: its subject's attributes by short name ("CN",
  // "O", "OU", "C", "L", "ST", "emailAddress"), the issuer's as "issuer.CN"
  // and so on, and "serial" (upper-case hexadecimal).
  std::vector<std::pair<std::string, std::string>> signerFields;

  // The first value of a field (name without regard to case).
  std::optional<std::string> field(std::string_view name) const;
};

// The signature of the file whose bytes `image` was parsed from.
AuthenticodeSignature readAuthenticode(const PeImage& image, std::span<const std::uint8_t> file);

// The file's Authenticode hash with the named digest ("SHA256", "SHA1",
// "MD5"): every byte but the optional header's checksum, the certificate
// table's directory entry and the certificate table itself. Signers put the
// table at the end of the file, so this is the hash the format publishes.
std::optional<std::vector<std::uint8_t>> authenticodeHash(const PeImage& image, std::span<const std::uint8_t> file,
                                                          std::string_view digest);

}  // namespace kv::rules
