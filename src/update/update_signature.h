// Ed25519 keys and detached signatures of the update index (OpenSSL). Keys
// travel as PEM text: the private key stays with the maintainer, the public
// one lies in the program folder.
#pragma once

#include <string>
#include <string_view>

namespace kv::update {

struct KeyPair {
  std::string privatePem;
  std::string publicPem;
};

// Throws std::runtime_error when OpenSSL cannot make a key.
KeyPair generateKeyPair();
// The 64-byte signature of `data`. Throws std::runtime_error when
// `privatePem` holds no Ed25519 private key.
std::string signDetached(std::string_view data, std::string_view privatePem);
// False for a wrong signature, and for a public key that cannot be read or
// is no Ed25519 key.
bool verifyDetached(std::string_view data, std::string_view signature, std::string_view publicPem);

}  // namespace kv::update
