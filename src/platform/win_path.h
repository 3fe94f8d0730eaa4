// Windows paths as the rest of the program speaks them ("C:\Windows\x.exe",
// UTF-8), parsed into drive, folder names and stream the way Win32 reads them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// Windows' own limit on a path: 32767 UTF-16 units, each at most three
// UTF-8 bytes.
inline constexpr std::size_t kMaxWinPathBytes = 32767 * 3;

class WinPath {
 public:
  // Parses an absolute path: "C:\a\b", "C:/a/b", "\\?\C:\a", "\??\C:\a",
  // "\\.\C:\a", "\\server\share\a", "\\?\UNC\server\share\a". The last name
  // may carry a stream: "file:name" or "file:name:$DATA".
  //
  // Plain Win32 paths are normalised: "/" separates too, "." and ".." are
  // resolved without looking at the disk (".." stops at the root), trailing
  // dots and blanks of each name are dropped. "\\?\" and "\??\" paths are
  // taken literally, as Windows does, so "\\?\C:\evil." names a file whose
  // name ends in a dot.
  //
  // nullopt for anything else: relative or drive-relative paths ("a\b",
  // "\a", "C:a"), device paths other than drives, names holding characters
  // Windows forbids (control characters, "*?<>|), ":" outside the last name,
  // a stream type other than $DATA, "." or ".." in a literal path.
  static std::optional<WinPath> parse(std::string_view text);

  // Drive letter, upper case; 0 for a UNC path.
  char drive() const { return drive_; }
  bool isUnc() const { return drive_ == 0; }
  const std::string& server() const { return server_; }
  const std::string& share() const { return share_; }
  // Folder and file names below the root, in order.
  const std::vector<std::string>& names() const { return names_; }
  // The stream's name; empty for the file's main data.
  const std::string& stream() const { return stream_; }
  bool isRoot() const { return names_.empty(); }

  // The canonical text: "C:\a\b", "C:\" for a root, "\\server\share\a",
  // ":stream" appended. Gets the "\\?\" prefix when a name ends in a dot or
  // blank, so that parsing the text again gives the same path.
  std::string str() const;

  // The folder holding this path (the root for a root); no stream.
  WinPath parent() const;
  // The last name ("" for a root), without the stream.
  const std::string& fileName() const;
  // ".exe" for "x.tar.exe", "" when the name has no dot.
  std::string extension() const;
  // The same path without its stream.
  WinPath withoutStream() const;
  // `relative` ("sub\file.txt", "..\x") appended with the same rules as
  // parse(); nullopt when it is absolute or malformed. This path's stream
  // is dropped.
  std::optional<WinPath> join(std::string_view relative) const;

  // Same drive or share, same names and stream, without regard to case.
  bool operator==(const WinPath& other) const;

 private:
  WinPath() = default;
  char drive_ = 0;
  std::string server_;
  std::string share_;
  std::vector<std::string> names_;
  std::string stream_;
};

}  // namespace kv::platform
