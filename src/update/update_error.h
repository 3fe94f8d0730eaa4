// What the updater reports: its exit codes, one per kind of failure, and the
// error that carries one of them with a one-line message.
#pragma once

#include <stdexcept>
#include <string>

namespace kv::update {

enum UpdateExit : int {
  kUpdateNothingNew = 0,
  kUpdateInstalled = 10,
  kUpdateUsage = 20,          // a wrong command line
  kUpdateSetup = 21,          // no trusted key, no index address, unreadable proxy file
  kUpdateUnreachable = 22,    // no connection, refused, name not found
  kUpdateTimedOut = 23,       // the server stalled or took too long
  kUpdateHttpStatus = 24,     // an answer other than 2xx
  kUpdateBadSignature = 25,   // the index is not signed by the trusted key
  kUpdateBadIndex = 26,       // a signed index that cannot be used
  kUpdateBadPackage = 27,     // size or SHA-256 not as the index says
  kUpdateUnsafeArchive = 28,  // not a ZIP, or an entry that could escape the folder
  kUpdateBadRules = 29,       // a rule or list file of the package does not load
  kUpdateInstallFailed = 30,  // writing, renaming, a full disk
};

class UpdateError : public std::runtime_error {
 public:
  UpdateError(UpdateExit code, const std::string& what) : std::runtime_error(what), code_(code) {}
  UpdateExit code() const { return code_; }

 private:
  UpdateExit code_;
};

}  // namespace kv::update
