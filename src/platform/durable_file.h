// Replacing a file so that it is whole on the disk before anything that
// relies on it happens (an original deleted after its backup was written, a
// hive used after its fix): the new content goes to a temporary file beside
// the final name, is flushed, renamed over the final name, and the folder is
// flushed so that the rename itself survives a crash. A crash or a full disk
// leaves the old file or the new one, never a half-written file; a failure
// leaves the old file as it was and no temporary file behind.
//
// The final name is never followed: a link, FIFO, device or folder there is
// refused (FileTypeError::link, FileTypeError::notRegularFile,
// is_a_directory) and left as it is.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/error.h"

namespace kv::platform {

// What failed and on which file: "cannot write /x/a.ini: flushing: Input/output error".
class FileWriteError : public PlatformError {
 public:
  FileWriteError(const std::filesystem::path& file, const std::string& step, std::error_code code);
  // A failure described in words only (a stream that went bad).
  explicit FileWriteError(const std::string& what) : PlatformError(what) {}

  // Empty for a failure described in words only.
  const std::error_code& code() const { return code_; }

 private:
  std::error_code code_;
};

// Temporary names tried beside a file before giving up: each write takes the
// first free one, so leftovers of crashed runs and writes of other threads
// are passed over.
inline constexpr int kMaxTemporaryNames = 16;

struct DurableWriteOptions {
  // The new file's permission bits: the program's own files name programs
  // to start and stay private to the account unless told otherwise.
  mode_t mode = 0600;
  // The program's own files get their folder made when it is missing; a
  // file of the target never does.
  bool createFolders = false;
  // Runs on the written temporary file before it is flushed (to carry the
  // old file's streams and attributes over); its error stops the write.
  std::function<std::error_code(const std::filesystem::path& temporary)> prepare;
};

// Writes `bytes` as the whole new content of `file`. Throws FileWriteError.
void writeFileDurably(const std::filesystem::path& file, std::string_view bytes,
                      const DurableWriteOptions& options = {});

// For writers that produce the content through a library of their own
// (hivex, libzip): a new empty file beside `file` with `mode`, created
// exclusively under a name no other write of this run uses
// (".<name>.kv-<process>-<n>"); a name already taken is never opened.
// Throws FileWriteError.
std::filesystem::path createTemporaryBeside(const std::filesystem::path& file, mode_t mode);

// The commit step alone: flushes the written `temporary`, renames it over
// `file` and flushes the folder. `temporary` is removed when that fails.
// Throws FileWriteError.
void commitDurably(const std::filesystem::path& temporary, const std::filesystem::path& file);

}  // namespace kv::platform
