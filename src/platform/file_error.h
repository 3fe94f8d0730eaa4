// The one error type of the file layer: what failed, on which Windows path,
// and why. Failing file operations are ordinary in a cleaner (a file already
// gone, a name already taken), so they come back as values, not exceptions.
#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace kv::platform {

struct FileError {
  std::string action;    // "delete file", "move", ...
  std::string path;      // the Windows path the caller named
  // std::errc values (no_such_device for an unmapped drive), or a
  // FileTypeError for what is no regular file or lies behind a link
  std::error_code code;
  std::string reason;    // overrides code.message() when set

  // "Cannot delete file C:\x.exe: Permission denied"
  std::string message() const;
};

// The outcome of an operation that yields a value: the value or the error.
template <typename T>
class [[nodiscard]] FileResult {
 public:
  FileResult(T value) : state_(std::move(value)) {}
  FileResult(FileError error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const FileError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, FileError> state_;
};

// The outcome of an operation that yields nothing: done, or the error.
template <>
class [[nodiscard]] FileResult<void> {
 public:
  FileResult() = default;
  FileResult(FileError error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const FileError& error() const { return *error_; }

 private:
  std::optional<FileError> error_;
};

using FileStatus = FileResult<void>;

}  // namespace kv::platform
