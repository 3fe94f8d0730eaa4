/*
 * Runs one update from start to end. The trusted key and index address are read first, and the
 * index and its signature are fetched and verified before the index is parsed. The kMainPackage
 * entry's date is then compared with the installed record. A newer package is downloaded to a
 * ".part" file in the updates folder, checked for size and SHA-256, unpacked into a ".new" rules
 * folder, checked, and exchanged into place together with the install record. A failure after the
 * download starts removes the part file, the new folder and any updates folder this run made, then
 * rethrows the same error.
 */
#include "update/updater.h"

#include <fcntl.h>
#include <stdio.h>

#include <fstream>
#include <iterator>

#include "config/ini_file.h"
#include "update/installed_rules.h"
#include "update/rule_package.h"
#include "update/update_index.h"
#include "update/update_signature.h"

namespace kv::update {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxKeySize = 4096;
constexpr std::uint64_t kMaxSignatureSize = 1024;

std::string readSmallFile(const fs::path& file, std::size_t maxSize) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UpdateError(kUpdateSetup, "cannot read " + file.string());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file is read whole before its size is checked; an oversized file is reported like an
  // unreadable one.
  if (in.bad() || text.size() > maxSize) throw UpdateError(kUpdateSetup, "cannot read " + file.string());
  return text;
}

std::string indexAddress(const UpdaterOptions& options) {
  // A given address takes precedence over the Update.ini setting.
  if (!options.indexUrl.empty()) return options.indexUrl;
  const fs::path file = options.programFolder / kServerFile;
  std::optional<std::string> url;
  try {
    url = config::loadIniFile(file).read("Update", "Index");
  } catch (const config::IniReadError& e) {
    throw UpdateError(kUpdateSetup, e.what());
  }
  // A missing key and an empty value both count as no address.
  if (!url || url->empty()) throw UpdateError(kUpdateSetup, "no update index address in " + file.string());
  return *url;
}

// Removes a folder or file left by an earlier run that stopped half-way.
void removeLeftover(const fs::path& path) {
  std::error_code ec;
  // remove_all on a path that does not exist succeeds, so a clean start passes.
  fs::remove_all(path, ec);
  if (ec) throw UpdateError(kUpdateInstallFailed, "cannot remove " + path.string() + ": " + ec.message());
}

void createFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw UpdateError(kUpdateInstallFailed, "cannot create " + folder.string() + ": " + ec.message());
}

void renameOrThrow(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) throw UpdateError(kUpdateInstallFailed, "cannot rename " + from.string() + ": " + ec.message());
}

// The new rule folder takes the old one's place in one step: the two are
// exchanged, so a reader sees either the old folder or the new one, and
// exchanging them again undoes it. False when there was no old folder.
bool exchange(const fs::path& fresh, const fs::path& rules) {
  std::error_code ec;
  // symlink_status makes a link standing at the rules path count as present.
  if (!fs::exists(fs::symlink_status(rules, ec))) {
    renameOrThrow(fresh, rules);
    return false;
  }
  // RENAME_EXCHANGE swaps both names at once; afterwards `fresh` holds the old rules.
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, rules.c_str(), RENAME_EXCHANGE) != 0)
    throw UpdateError(kUpdateInstallFailed,
                      "cannot exchange " + rules.string() + ": " + std::error_code(errno, std::generic_category()).message());
  return true;
}

// Swaps the rule folder and records it; when the record cannot be written
// the old folder goes back, so the record never disagrees with the rules.
void install(const fs::path& fresh, const fs::path& root, const PackageEntry& entry) {
  const fs::path rules = root / kRulesFolder;
  const bool hadRules = exchange(fresh, rules);
  try {
    recordInstalledPackage(root, kMainPackage, entry.releaseDate);
  } catch (const std::exception& e) {
    // Exchanging again brings the old rules back; with no old folder the new one is renamed back
    // to `fresh`, where runUpdate's cleanup removes it.
    if (hadRules) ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, rules.c_str(), RENAME_EXCHANGE);
    else renameOrThrow(rules, fresh);
    throw UpdateError(kUpdateInstallFailed, e.what());
  }
}

void checkDownload(const fs::path& part, const PackageEntry& entry) {
  std::error_code ec;
  const auto size = fs::file_size(part, ec);
  // When the size cannot be read, the message shows 0 bytes.
  if (ec || size != entry.size)
    throw UpdateError(kUpdateBadPackage, entry.name + ": " + std::to_string(ec ? 0 : size) + " bytes, the index says " +
                                             std::to_string(entry.size));
  std::string hash;
  try {
    hash = fileSha256Hex(part.string());
  } catch (const std::exception& e) {
    // Failing to read the local file is an install failure, not a bad package.
    throw UpdateError(kUpdateInstallFailed, e.what());
  }
  if (hash != entry.sha256) throw UpdateError(kUpdateBadPackage, entry.name + ": SHA-256 differs from the index");
}

}  // namespace

UpdateOutcome runUpdate(const UpdaterOptions& options) {
  const std::string publicKey = readSmallFile(options.programFolder / kTrustedKeyFile, kMaxKeySize);
  const std::string url = indexAddress(options);

  const std::string index = fetchText(url, options.fetch, kMaxIndexSize, kUpdateBadIndex);
  const std::string signature = fetchText(siblingUrl(url, kSignatureFile), options.fetch, kMaxSignatureSize, kUpdateBadSignature);
  // The signature is checked before parseIndex, so only signed text is ever parsed.
  if (!verifyDetached(index, signature, publicKey))
    throw UpdateError(kUpdateBadSignature, url + ": the signature does not match the trusted key");
  const auto entry = findPackage(parseIndex(index), kMainPackage);
  if (!entry) throw UpdateError(kUpdateBadIndex, url + ": names no " + std::string(kMainPackage));

  const fs::path root = rulesInstallRoot(options.programFolder, options.dataFolder);
  UpdateOutcome outcome{kUpdateNothingNew, entry->releaseDate, root / kRulesFolder};
  // An installed date equal to or later than the index's returns kUpdateNothingNew without
  // touching the disk.
  if (installedReleaseDate(installedRulesRoot(options.programFolder, options.dataFolder), kMainPackage) >=
      entry->releaseDate)
    return outcome;

  const fs::path updates = root / kUpdatesFolder;
  std::error_code ec;
  // Noted before the folder is created, so cleanup removes only an updates folder this run made;
  // fs::remove leaves it if it is not empty.
  const bool madeUpdates = !fs::exists(updates, ec);
  createFolder(updates);
  const fs::path part = updates / (entry->name + ".part");
  const fs::path fresh = root / (std::string(kRulesFolder) + ".new");
  // A ".new" folder left by an interrupted run would make unpackRulePackage refuse to create it.
  removeLeftover(fresh);
  try {
    // The download is limited to the size the index gives.
    fetchFile(siblingUrl(url, entry->name), options.fetch, entry->size, kUpdateBadPackage, part);
    checkDownload(part, *entry);
    unpackRulePackage(part, fresh);
    checkRuleFolder(fresh);
    install(fresh, root, *entry);
  } catch (...) {
    fs::remove(part, ec);
    fs::remove_all(fresh, ec);
    if (madeUpdates) fs::remove(updates, ec);
    throw;
  }
  // The old rules go; the package stays beside the record.
  fs::remove_all(fresh, ec);
  // The checked package is kept under its own name in the updates folder.
  fs::rename(part, updates / entry->name, ec);
  outcome.code = kUpdateInstalled;
  return outcome;
}

}  // namespace kv::update
