#include "config/config_password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <vector>

#include "config/config_error.h"
#include "platform/hex_text.h"

namespace kv::config {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::size_t kHashBytes = 32;
constexpr std::size_t kMaxSaltBytes = 64;

struct Record {
  std::uint32_t iterations = 0;
  std::vector<std::uint8_t> salt;
  std::vector<std::uint8_t> hash;
};

std::optional<Record> parseRecord(std::string_view text) {
  std::array<std::string_view, 4> fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t cut = i + 1 < fields.size() ? text.find('$') : text.size();
    if (cut == std::string_view::npos) return std::nullopt;
    fields[i] = text.substr(0, cut);
    text.remove_prefix(std::min(text.size(), cut + 1));
  }
  if (fields[0] != kScheme) return std::nullopt;
  Record record;
  const auto [end, error] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), record.iterations);
  if (error != std::errc() || end != fields[1].data() + fields[1].size()) return std::nullopt;
  if (record.iterations == 0 || record.iterations > kMaxPasswordIterations) return std::nullopt;
  auto salt = platform::bytesFromHex(fields[2]);
  auto hash = platform::bytesFromHex(fields[3]);
  if (!salt || salt->empty() || salt->size() > kMaxSaltBytes || !hash || hash->size() != kHashBytes) return std::nullopt;
  record.salt = std::move(*salt);
  record.hash = std::move(*hash);
  return record;
}

std::vector<std::uint8_t> derive(std::string_view password, const std::vector<std::uint8_t>& salt,
                                 std::uint32_t iterations) {
  std::vector<std::uint8_t> out(kHashBytes);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                        static_cast<int>(iterations), EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1) {
    throw ConfigError("configuration password: PBKDF2 failed");
  }
  return out;
}

}  // namespace

std::string hashConfigPassword(std::string_view password) {
  std::vector<std::uint8_t> salt(kPasswordSaltBytes);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
    throw ConfigError("configuration password: no random bytes for the salt");
  }
  const auto hash = derive(password, salt, kPasswordIterations);
  return std::string(kScheme) + "$" + std::to_string(kPasswordIterations) + "$" + platform::upperHex(salt) + "$" +
         platform::upperHex(hash);
}

ConfigPassword::ConfigPassword(std::string record) : record_(std::move(record)) {}

bool ConfigPassword::Admits(std::string_view entered) const {
  if (!Protects()) return true;
  const auto record = parseRecord(record_);
  if (!record) return false;
  const auto hash = derive(entered, record->salt, record->iterations);
  return CRYPTO_memcmp(hash.data(), record->hash.data(), hash.size()) == 0;
}

SettingsEntry EnterSettings(const ConfigPassword& password, const PasswordPrompt& prompt) {
  if (!password.Protects()) return SettingsEntry::Open;
  const auto entered = prompt();
  if (!entered) return SettingsEntry::Cancelled;
  return password.Admits(*entered) ? SettingsEntry::Open : SettingsEntry::Refused;
}

}  // namespace kv::config
