// One run of the updater: fetch the signed index, and when it names a newer
// rule package than the installed one, download, check, unpack and swap it
// in. Every failure leaves the installed rules as they were.
#pragma once

#include <filesystem>
#include <string>

#include "update/http_fetch.h"
#include "update/update_error.h"

namespace kv::update {

// Beside the updater: the maintainer's public key, and where the index is.
inline constexpr const char* kTrustedKeyFile = "KVUpdate.pub";
inline constexpr const char* kServerFile = "Update.ini";

struct UpdaterOptions {
  std::filesystem::path programFolder;
  std::filesystem::path dataFolder;
  // The index's address; empty takes "Index" of section "Update" in the
  // program folder's "Update.ini".
  std::string indexUrl;
  FetchOptions fetch;
};

struct UpdateOutcome {
  UpdateExit code = kUpdateNothingNew;
  std::string releaseDate;           // of the package in the index
  std::filesystem::path rulesFolder;  // where it was installed
};

// Throws UpdateError.
UpdateOutcome runUpdate(const UpdaterOptions& options);

}  // namespace kv::update
