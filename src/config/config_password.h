// The administrator's configuration password. Only a salted PBKDF2-HMAC-SHA256
// hash of it is ever stored; the text form of the record is
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". The gate asks for the
// password at every entry into the settings, whichever way it is opened.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv::config {

inline constexpr std::uint32_t kPasswordIterations = 210000;
// A stored record asking for more work than this is refused, not computed.
inline constexpr std::uint32_t kMaxPasswordIterations = 10000000;
inline constexpr std::size_t kPasswordSaltBytes = 16;

// A new record with a fresh random salt. Throws std::runtime_error when the
// system has no random bytes to give.
std::string hashConfigPassword(std::string_view password);

class ConfigPassword {
 public:
  // An empty record means no password. A record that cannot be parsed
  // protects the settings and admits nobody, rather than opening them.
  explicit ConfigPassword(std::string record = {});

  bool Protects() const { return !record_.empty(); }
  bool Admits(std::string_view entered) const;

 private:
  std::string record_;
};

enum class SettingsEntry {
  Open,      // no password, or the right one
  Refused,   // wrong password: show "PasswordDialogLocked"
  Cancelled  // the dialog was cancelled: nothing to show
};

// Asks the dialog ("PasswordDialogTitle", "PasswordDialogPrompt") for the
// password; nullopt when cancelled.
using PasswordPrompt = std::function<std::optional<std::string>()>;

// Every way into the settings (the navigation section, the settings menu
// entries, "&Defaults") goes through this; there is no remembered unlock.
SettingsEntry EnterSettings(const ConfigPassword& password, const PasswordPrompt& prompt);

}  // namespace kv::config
