/*
 * Implements keygen and publish. keygen refuses an existing private key file, then writes the
 * private key with mode 0600 and the public key with 0644. publish checks that the rule folder
 * loads, packs it into OUT_DIR, writes an index naming the package with its release date, size and
 * SHA-256, and writes a detached signature of that index made with the private key; every output
 * is made readable for a web server.
 */
#include <chrono>
#include <fstream>
#include <iterator>

#include "commands.h"
#include "platform/durable_file.h"
#include "update/rule_package.h"
#include "update/update_index.h"
#include "update/update_signature.h"

namespace kvrules {
namespace {

namespace fs = std::filesystem;
namespace update = kv::update;

// What a static web server serves must be readable by it.
constexpr mode_t kServedMode = 0644;

// The first option starting with name wins; an absent option gives an empty string, which callers
// take as not given.
std::string optionValue(const Args& args, std::string_view name) {
  for (const std::string& option : args.options)
    if (option.starts_with(name)) return option.substr(name.size());
  return {};
}

std::string readWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Formatted as yyyy-mm-dd from system_clock's current day, which is a UTC day.
std::string today() {
  const std::chrono::year_month_day date(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace

int keygenCommand(const Args& args) {
  expectPositional(args, 2);
  const fs::path privateFile = args.positional[0];
  std::error_code ec;
  // symlink_status makes a dangling symbolic link count as existing too; ec keeps a status error
  // from throwing.
  if (fs::exists(fs::symlink_status(privateFile, ec)))
    throw std::runtime_error(privateFile.string() + " exists; a signing key is never overwritten");
  const update::KeyPair keys = update::generateKeyPair();
  kv::platform::writeFileDurably(privateFile, keys.privatePem, {.mode = 0600});
  kv::platform::writeFileDurably(args.positional[1], keys.publicPem, {.mode = kServedMode});
  return 0;
}

int publishCommand(const Args& args) {
  expectPositional(args, 2);
  const std::string keyFile = optionValue(args, "--key=");
  if (keyFile.empty()) throw UsageError("publish needs --key=PRIVATE.pem");
  std::string date = optionValue(args, "--date=");
  if (date.empty()) date = today();
  if (!update::isReleaseDate(date)) throw UsageError("--date wants yyyy-mm-dd: " + date);
  const fs::path in = args.positional[0];
  const fs::path out = args.positional[1];
  // The key is read before anything is created, so a missing key file leaves OUT_DIR untouched.
  const std::string privateKey = readWhole(keyFile);

  // Rules that would not load are refused here, before anyone downloads them.
  update::checkRuleFolder(in);
  fs::create_directories(out);
  const fs::path package = out / update::kMainPackage;
  update::packRuleFolder(in, package);
  // Set to 0644 so a static web server can read the package.
  fs::permissions(package, static_cast<fs::perms>(kServedMode));
  const update::PackageEntry entry{update::kMainPackage, date, fs::file_size(package),
                                   update::fileSha256Hex(package.string())};
  const std::string index = update::formatIndex({entry});
  const std::string signature = update::signDetached(index, privateKey);
  // The index is signed in memory first and both files are written only after the package is
  // complete.
  kv::platform::writeFileDurably(out / update::kIndexFile, index, {.mode = kServedMode});
  kv::platform::writeFileDurably(out / update::kSignatureFile, signature, {.mode = kServedMode});
  return 0;
}

}  // namespace kvrules
