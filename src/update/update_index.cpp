/*
 * Reads and writes the INI update index and computes lower-case hex SHA-256 digests through
 * OpenSSL's EVP interface. parseIndex validates every section as a PackageEntry and throws on the
 * first bad field, so a caller gets all entries or none; findPackage then picks one by name. The
 * index's SHA256 value is lower-cased while parsing, the same form sha256Hex and fileSha256Hex
 * return, so a plain string comparison can match them.
 */
#include "update/update_index.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "config/ini_file.h"
#include "update/update_error.h"

namespace kv::update {
namespace {

constexpr std::size_t kSha256HexSize = 64;

bool isLowerHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A plain file name: the package must lie beside the index.
bool isPlainFileName(std::string_view name) {
  // Slashes, backslashes and ':' are refused so a name cannot reach into another folder or a
  // drive; "." and ".." name folders, not files.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos;
}

class Sha256 {
 public:
  // The context is freed by its unique_ptr; a failed allocation or init throws at construction.
  Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
      throw std::runtime_error("SHA-256 is not available");
  }
  void add(const char* data, std::size_t size) { EVP_DigestUpdate(context_.get(), data, size); }
  // Finalizes the digest, so each object yields one hash. Each byte becomes two digits, high
  // nibble first: 0x3c gives "3c", and SHA-256's 32 bytes give 64 digits.
  std::string hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(context_.get(), digest.data(), &size);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
      text += kDigits[digest[i] >> 4];
      text += kDigits[digest[i] & 0xF];
    }
    return text;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

}  // namespace

bool isReleaseDate(std::string_view text) {
  // Only the shape is checked, not month or day ranges; fixed width and digits make string
  // comparison of two such values order them.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

std::string formatIndex(const std::vector<PackageEntry>& entries) {
  config::IniFile ini;
  for (const PackageEntry& e : entries) {
    ini.write(e.name, "ReleaseDate", e.releaseDate);
    ini.write(e.name, "Size", std::to_string(e.size));
    ini.write(e.name, "SHA256", e.sha256);
  }
  return ini.text();
}

std::vector<PackageEntry> parseIndex(std::string_view text) {
  const config::IniFile ini = config::IniFile::parse(text);
  std::vector<PackageEntry> entries;
  for (const std::string& section : ini.sectionNames()) {
    const auto field = [&](const char* key) {
      auto value = ini.read(section, key);
      if (!value) throw UpdateError(kUpdateBadIndex, "update index: [" + section + "] has no " + key);
      return *value;
    };
    PackageEntry e;
    e.name = section;
    if (!isPlainFileName(e.name)) throw UpdateError(kUpdateBadIndex, "update index: [" + section + "] is no file name");
    e.releaseDate = field("ReleaseDate");
    if (!isReleaseDate(e.releaseDate))
      throw UpdateError(kUpdateBadIndex, "update index: [" + section + "] ReleaseDate is not yyyy-mm-dd");
    const std::string size = field("Size");
    // With the end check, a sign, spaces and trailing text are refused: "48213" passes, "48213 "
    // and "+5" fail, as do overflow, 0 and sizes over kMaxPackageSize.
    const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), e.size);
    if (error != std::errc() || end != size.data() + size.size() || e.size == 0 || e.size > kMaxPackageSize)
      throw UpdateError(kUpdateBadIndex, "update index: [" + section + "] Size is not a usable size: " + size);
    e.sha256 = field("SHA256");
    // Upper-case digits in the index are accepted by lowering them first.
    std::transform(e.sha256.begin(), e.sha256.end(), e.sha256.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (e.sha256.size() != kSha256HexSize || !isLowerHex(e.sha256))
      throw UpdateError(kUpdateBadIndex, "update index: [" + section + "] SHA256 is not 64 hex digits");
    entries.push_back(std::move(e));
  }
  return entries;
}

// Returns a copy of the first entry with that name.
std::optional<PackageEntry> findPackage(const std::vector<PackageEntry>& entries, std::string_view name) {
  for (const PackageEntry& e : entries)
    if (e.name == name) return e;
  return std::nullopt;
}

std::string sha256Hex(std::string_view bytes) {
  Sha256 hash;
  hash.add(bytes.data(), bytes.size());
  return hash.hex();
}

std::string fileSha256Hex(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  Sha256 hash;
  std::array<char, 1 << 16> buffer;
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) hash.add(buffer.data(), static_cast<std::size_t>(in.gcount()));
  // bad() separates a read error from the normal end of file, which only sets eof and fail.
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return hash.hex();
}

}  // namespace kv::update
