/*
 * Makes Ed25519 key pairs as PEM text and signs and verifies detached signatures with OpenSSL's
 * one-shot EVP calls. Each call parses its key from PEM through a memory BIO and frees everything
 * through unique_ptr deleters, so calls share no state. signDetached throws on an unusable key,
 * while verifyDetached answers false for every failure.
 */
#include "update/update_signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace kv::update {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// An Ed25519 signature is always 64 bytes long.
constexpr std::size_t kSignatureSize = 64;

Bio memoryBio(std::string_view text) {
  // The memory BIO reads the text in place, so the viewed string must outlive the returned Bio.
  return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
}

// BIO_get_mem_data gives a pointer and length into the BIO's own buffer; the string copies it
// before the BIO is freed.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// A null key counts as not Ed25519, so a failed PEM read and a key of another type end the same
// way.
bool isEd25519(const Key& key) { return key && EVP_PKEY_get_id(key.get()) == EVP_PKEY_ED25519; }

}  // namespace

KeyPair generateKeyPair() {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
  if (!key) throw std::runtime_error("cannot make an Ed25519 key");
  Bio privateOut(BIO_new(BIO_s_mem()), BIO_free);
  Bio publicOut(BIO_new(BIO_s_mem()), BIO_free);
  if (!privateOut || !publicOut ||
      PEM_write_bio_PrivateKey(privateOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_PUBKEY(publicOut.get(), key.get()) != 1)
    throw std::runtime_error("cannot write the Ed25519 key as PEM");
  return {bioText(privateOut.get()), bioText(publicOut.get())};
}

std::string signDetached(std::string_view data, std::string_view privatePem) {
  const Bio in = memoryBio(privatePem);
  Key key(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
  if (!isEd25519(key)) throw std::runtime_error("the signing key is no Ed25519 private key in PEM form");
  DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::string signature(kSignatureSize, '\0');
  std::size_t size = signature.size();
  // The digest is null because Ed25519 hashes internally and is only offered through the one-shot
  // EVP_DigestSign.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    throw std::runtime_error("cannot sign with the Ed25519 key");
  signature.resize(size);
  return signature;
}

bool verifyDetached(std::string_view data, std::string_view signature, std::string_view publicPem) {
  // A signature of any other length is refused before the key is parsed.
  if (signature.size() != kSignatureSize) return false;
  const Bio in = memoryBio(publicPem);
  Key key(in ? PEM_read_bio_PUBKEY(in.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
  if (!isEd25519(key)) return false;
  DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  return context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

}  // namespace kv::update
