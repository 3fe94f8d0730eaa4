/*
 * Reads the Authenticode signature of a PE file with OpenSSL and checks it in steps.
 * signatureBlock finds the first PKCS#7 signed-data entry in the certificate table.
 * readAuthenticode parses that entry and records the first signer's subject, issuer and serial as
 * signerFields. It then compares the digest stored in the SpcIndirectDataContent with hashWith's
 * image hash, and finally verifies the signer's signature over that content. Each failure stores a
 * problem text and returns early, so present and valid show how far the checks got.
 * authenticodeHash offers the same image hash for a digest chosen by name.
 */
#include "rules/authenticode.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>

#include "platform/text_codec.h"
#include "platform/byte_view.h"
#include "platform/hex_text.h"

namespace kv::rules {
namespace {

// This certificate type marks an entry that holds PKCS#7 signed data; entries of other types are
// stepped over.
constexpr std::uint16_t kPkcsSignedData = 2;  // WIN_CERT_TYPE_PKCS_SIGNED_DATA
// The inner content of the PKCS#7 must carry this content type to count as Authenticode.
constexpr char kSpcIndirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";
// Bounds the table walk; entries past the 64th are not examined.
constexpr std::size_t kMaxCertificateEntries = 64;

// Turns an OpenSSL free function into a unique_ptr deleter, so every early return below releases
// what was allocated.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const { Free(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;
using AlgorPtr = std::unique_ptr<X509_ALGOR, Deleter<X509_ALGOR_free>>;
// pop_free releases the parsed elements together with the stack.
struct TypeStackFree {
  void operator()(STACK_OF(ASN1_TYPE) * s) const { sk_ASN1_TYPE_pop_free(s, ASN1_TYPE_free); }
};
using TypeStackPtr = std::unique_ptr<STACK_OF(ASN1_TYPE), TypeStackFree>;
// Frees only the stack: PKCS7_get0_signers returns certificates that the PKCS7 still owns, and
// Pkcs7Ptr releases those.
struct SignerStackFree {
  void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};

// The first PKCS#7 block of the certificate table (WIN_CERTIFICATE entries,
// each 8-byte aligned).
std::span<const std::uint8_t> signatureBlock(const PeImage& image, std::span<const std::uint8_t> file) {
  const platform::ByteView in(file);
  const PeDataDirectory table = image.certificateTable();
  // The directory address is used as a file offset. A missing table, or one that reaches past the
  // file, gives an empty block.
  if (table.address == 0 || !in.sub(table.address, table.size)) return {};
  std::uint64_t at = table.address;
  const std::uint64_t end = std::uint64_t{table.address} + table.size;
  // Each entry needs its 8-byte header inside the table. Because the whole table is known to lie
  // in the file, the unchecked reads below stay in range.
  for (std::size_t i = 0; i < kMaxCertificateEntries && at + 8 <= end; ++i) {
    // The entry length counts its own 8-byte header; the type follows the 4-byte length and a
    // 2-byte field.
    const std::uint32_t length = *in.u32(at);
    const std::uint16_t type = *in.u16(at + 6);
    // A length shorter than the header or longer than the rest of the table ends the walk, since
    // no later entry could then be located.
    if (length < 8 || length > end - at) return {};
    if (type == kPkcsSignedData) return in.sub(at + 8, length - 8)->bytes();
    // Steps to the next 8-byte boundary: a 13-byte entry advances 16 bytes.
    at += (std::uint64_t{length} + 7) & ~std::uint64_t{7};
  }
  return {};
}

// Converts any ASN.1 string type to UTF-8; a failed conversion yields empty text rather than an
// error.
std::string utf8Text(const ASN1_STRING* value) {
  unsigned char* out = nullptr;
  const int length = ASN1_STRING_to_UTF8(&out, value);
  if (length < 0) return {};
  std::string text(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
  OPENSSL_free(out);
  return text;
}

// Adds one field per name entry whose OID has a short name, such as "CN", or "issuer.CN" with the
// issuer prefix. Unknown OIDs are skipped, and repeated entries stay in order, so field() returns
// the first of them.
void addNameFields(const X509_NAME* name, const std::string& prefix,
                   std::vector<std::pair<std::string, std::string>>& fields) {
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry));
    const char* shortName = nid == NID_undef ? nullptr : OBJ_nid2sn(nid);
    if (shortName) fields.emplace_back(prefix + shortName, utf8Text(X509_NAME_ENTRY_get_data(entry)));
  }
}

// Returns the serial number as hexadecimal text from BN_bn2hex, or empty text when a conversion
// fails.
std::string serialHex(const X509* certificate) {
  std::unique_ptr<BIGNUM, Deleter<BN_free>> number(ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr));
  if (!number) return {};
  char* hex = BN_bn2hex(number.get());
  if (!hex) return {};
  std::string text(hex);
  OPENSSL_free(hex);
  return text;
}

// The digest algorithm and value the signer claims, plus the exact bytes the signer signed.
struct SignedDigest {
  const EVP_MD* md = nullptr;
  std::vector<std::uint8_t> digest;
  std::span<const std::uint8_t> content;  // SpcIndirectDataContent without its outer tag and length
};

// SpcIndirectDataContent ::= SEQUENCE { data SpcAttributeTypeAndOptionalValue,
//                                       messageDigest DigestInfo }
std::optional<SignedDigest> readSignedDigest(PKCS7* p7, std::string& problem) {
  PKCS7* inner = p7->d.sign->contents;
  char oid[64] = {};
  // The last argument 1 asks for the numeric dotted form, so the comparison uses the OID itself
  // and not a name.
  OBJ_obj2txt(oid, sizeof oid, inner->type, 1);
  if (std::string_view(oid) != kSpcIndirectDataOid || !inner->d.other ||
      inner->d.other->type != V_ASN1_SEQUENCE) {
    problem = "the signature holds no Authenticode content";
    return std::nullopt;
  }
  const ASN1_STRING* sequence = inner->d.other->value.sequence;
  const auto* der = ASN1_STRING_get0_data(sequence);
  const long derLength = ASN1_STRING_length(sequence);
  const unsigned char* p = der;
  // Splits the SpcIndirectDataContent SEQUENCE into its elements; the second element, the
  // DigestInfo, is the one used.
  TypeStackPtr parts(d2i_ASN1_SEQUENCE_ANY(nullptr, &p, derLength));
  if (!parts || sk_ASN1_TYPE_num(parts.get()) < 2 || sk_ASN1_TYPE_value(parts.get(), 1)->type != V_ASN1_SEQUENCE) {
    problem = "the Authenticode content is malformed";
    return std::nullopt;
  }
  const ASN1_STRING* digestInfo = sk_ASN1_TYPE_value(parts.get(), 1)->value.sequence;
  p = ASN1_STRING_get0_data(digestInfo);
  // The DigestInfo must be exactly {AlgorithmIdentifier, OCTET STRING}.
  TypeStackPtr info(d2i_ASN1_SEQUENCE_ANY(nullptr, &p, ASN1_STRING_length(digestInfo)));
  if (!info || sk_ASN1_TYPE_num(info.get()) != 2 || sk_ASN1_TYPE_value(info.get(), 0)->type != V_ASN1_SEQUENCE ||
      sk_ASN1_TYPE_value(info.get(), 1)->type != V_ASN1_OCTET_STRING) {
    problem = "the signed digest is malformed";
    return std::nullopt;
  }
  const ASN1_STRING* algorithm = sk_ASN1_TYPE_value(info.get(), 0)->value.sequence;
  p = ASN1_STRING_get0_data(algorithm);
  // The algorithm SEQUENCE is parsed again as an X509_ALGOR to get its OID, which picks the EVP
  // digest; an unknown OID fails.
  AlgorPtr algor(d2i_X509_ALGOR(nullptr, &p, ASN1_STRING_length(algorithm)));
  SignedDigest out;
  out.md = algor ? EVP_get_digestbyobj(algor->algorithm) : nullptr;
  if (!out.md) {
    problem = "the signed digest has an unknown algorithm";
    return std::nullopt;
  }
  const ASN1_OCTET_STRING* digest = sk_ASN1_TYPE_value(info.get(), 1)->value.octet_string;
  const auto* digestBytes = ASN1_STRING_get0_data(digest);
  out.digest.assign(digestBytes, digestBytes + ASN1_STRING_length(digest));

  // The signer signs the content octets of the SEQUENCE, not its header.
  p = der;
  long length = 0;
  int tag = 0;
  int xclass = 0;
  // Reads only the outer tag and length; bit 0x80 of the result flags a parse error.
  if (ASN1_get_object(&p, &length, &tag, &xclass, derLength) & 0x80) {
    problem = "the Authenticode content is malformed";
    return std::nullopt;
  }
  // p now points past the header, so content covers only the octets that the signature covers.
  out.content = {p, static_cast<std::size_t>(length)};
  return out;
}

// Hashes the file in order while skipping the 4-byte checksum field, the 8-byte certificate
// directory entry and the certificate table itself, the parts that signing changes.
std::optional<std::vector<std::uint8_t>> hashWith(const PeImage& image, std::span<const std::uint8_t> file,
                                                  const EVP_MD* md) {
  struct Gap {
    std::uint64_t offset, size;
  };
  std::vector<Gap> gaps{{image.checksumOffset(), 4}};
  if (const auto entry = image.certificateEntryOffset()) gaps.push_back({*entry, 8});
  const PeDataDirectory table = image.certificateTable();
  if (table.address != 0) gaps.push_back({table.address, table.size});
  // Sorted so that one forward walk can hash the bytes between the gaps.
  std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.offset < b.offset; });

  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return std::nullopt;
  std::uint64_t at = 0;
  for (const Gap& gap : gaps) {
    // A gap that starts past the end of the file ends the walk; a gap that runs past the end is
    // clamped to the file size.
    if (gap.offset > file.size()) break;
    if (gap.offset > at && EVP_DigestUpdate(ctx.get(), file.data() + at, gap.offset - at) != 1) return std::nullopt;
    // max keeps overlapping gaps from moving backwards. Example, a 1000-byte file with gaps
    // {88,4}, {152,8} and {900,100}: bytes 0–88, 92–152 and 160–900 are hashed, and nothing after.
    at = std::max(at, std::min<std::uint64_t>(gap.offset + gap.size, file.size()));
  }
  // Hashes the bytes after the last gap, if any remain.
  if (at < file.size() && EVP_DigestUpdate(ctx.get(), file.data() + at, file.size() - at) != 1) return std::nullopt;
  std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) return std::nullopt;
  digest.resize(length);
  return digest;
}

}  // namespace

// Returns the first signer field whose name matches without regard to case, so "cn" finds "CN";
// issuer fields need the "issuer." prefix.
std::optional<std::string> AuthenticodeSignature::field(std::string_view name) const {
  const auto it = std::find_if(signerFields.begin(), signerFields.end(),
                               [&](const auto& f) { return platform::equalsNoCase(f.first, name); });
  if (it == signerFields.end()) return std::nullopt;
  return it->second;
}

std::optional<std::vector<std::uint8_t>> authenticodeHash(const PeImage& image, std::span<const std::uint8_t> file,
                                                          std::string_view digest) {
  // Takes a digest name as OpenSSL knows it, such as "sha256"; an unknown name gives nullopt.
  const EVP_MD* md = EVP_get_digestbyname(std::string(digest).c_str());
  if (!md) return std::nullopt;
  return hashWith(image, file, md);
}

AuthenticodeSignature readAuthenticode(const PeImage& image, std::span<const std::uint8_t> file) {
  AuthenticodeSignature signature;
  const auto block = signatureBlock(image, file);
  if (block.empty()) {
    signature.problem = "the file carries no signature";
    return signature;
  }
  const unsigned char* p = block.data();
  Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, static_cast<long>(block.size())));
  // Only signed data with inner content is accepted; anything else stops here with present still
  // false.
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign || !p7->d.sign->contents) {
    signature.problem = "the signature block is no PKCS#7 signed data";
    return signature;
  }
  // present marks a parsed signature block; the checks below can still fail and leave valid false.
  signature.present = true;

  const std::unique_ptr<STACK_OF(X509), SignerStackFree> signers(PKCS7_get0_signers(p7.get(), nullptr, 0));
  if (!signers || sk_X509_num(signers.get()) < 1) {
    signature.problem = "the signature names no signer certificate";
    return signature;
  }
  // Only the first signer's subject, issuer and serial are recorded.
  const X509* signer = sk_X509_value(signers.get(), 0);
  addNameFields(X509_get_subject_name(signer), "", signature.signerFields);
  addNameFields(X509_get_issuer_name(signer), "issuer.", signature.signerFields);
  signature.signerFields.emplace_back("serial", serialHex(signer));

  // readSignedDigest sets problem itself when it fails.
  const auto signedDigest = readSignedDigest(p7.get(), signature.problem);
  if (!signedDigest) return signature;
  const auto actual = hashWith(image, file, signedDigest->md);
  // A failed hash and a mismatch both report the signed digest in upper-case hex.
  if (!actual || *actual != signedDigest->digest) {
    signature.problem = "the signed digest " + platform::upperHex(signedDigest->digest) + " is not the file's";
    return signature;
  }
  BioPtr content(BIO_new_mem_buf(signedDigest->content.data(), static_cast<int>(signedDigest->content.size())));
  StorePtr store(X509_STORE_new());
  // PKCS7_NOVERIFY skips the certificate chain check, so the empty store needs no trust anchors
  // and only the signature over the content octets is verified. PKCS7_BINARY keeps the content
  // bytes as they are.
  if (!content || !store ||
      PKCS7_verify(p7.get(), nullptr, store.get(), content.get(), nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) != 1) {
    signature.problem = "the signer's signature does not hold";
    return signature;
  }
  // valid is set only after the image digest matched and the signer's signature verified.
  signature.valid = true;
  return signature;
}

}  // namespace kv::rules
