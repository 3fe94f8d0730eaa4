// The registry editor's ".reg" export text: a writer that produces exactly the
// lines backups and the tools write, and a reader that turns such a file back
// into operations for the registry. Both forms are served: 8-bit "REGEDIT4"
// (text in the target's ANSI code page) and UTF-16LE "Windows Registry Editor
// Version 5.00" with its byte-order mark, which the reader also takes in
// UTF-8.
//
// The UTF-16 form carries every value exactly. In the 8-bit form names and key
// paths outside the code page become '?'; string data outside it is written
// as raw hex, which reads back exactly except for expandable and
// multi-strings whose UTF-16 bytes do not end in three zero bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/reg_types.h"

namespace kv::platform {

enum class RegTextForm { Regedit4, Version5 };

// Builds the text line by line; bytes() gives the finished file.
class RegTextWriter {
 public:
  explicit RegTextWriter(RegTextForm form, unsigned ansiCodePage = 1252);

  // An empty line, then "[ROOT\path]". The path is normalised: double
  // backslashes collapse, a trailing one goes, a leading one is added.
  void beginKey(RegRoot root, std::string_view keyPath);
  // "[-ROOT\path]": delete the key with its subkeys.
  void deleteKey(RegRoot root, std::string_view keyPath);
  // One value line (wrapped hex where needed). Data that a quoted string or a
  // dword line cannot carry exactly is written as hex(N) so nothing is lost.
  void value(const RegValue& v);
  // "name"=- : delete the value.
  void deleteValue(std::string_view name);
  // A "// " comment line; `text` must not hold line breaks.
  void comment(std::string_view text);
  // Raw lines (used for the error paragraphs of an export); CR LF added.
  void rawLine(std::string_view text);

  // The file's bytes, ending with an empty line.
  std::vector<std::uint8_t> bytes() const;

  // From now on hands the file's bytes to `sink` piece by piece as the text
  // grows, so a large export never sits in memory whole; finish() hands
  // over the rest with the closing empty line. bytes() is then of no use.
  void streamTo(std::function<void(std::span<const std::uint8_t>)> sink);
  void finish();

 private:
  void line(std::string_view utf8);
  // `text` in the file's encoding, the byte-order mark first when `first`.
  std::vector<std::uint8_t> encode(std::string_view text, bool first) const;
  void hand();

  RegTextForm form_;
  unsigned codePage_;
  std::string text_;  // UTF-8, CR LF line ends, header included until handed over
  std::function<void(std::span<const std::uint8_t>)> sink_;
  bool handed_ = false;  // the header (and byte-order mark) went to the sink
};

// One step read from a .reg file, in file order.
struct RegOperation {
  enum class Kind { OpenKey, DeleteKey, SetValue, DeleteValue };
  Kind kind = Kind::OpenKey;
  RegRoot root = RegRoot::LocalMachine;
  std::string keyPath;  // without root, leading backslash removed
  RegValue value;       // SetValue: the value; DeleteValue: its name
};

class RegTextError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// A .reg file decoded once, whose steps can be read as often as needed
// without holding them all: an import reads every line before it changes
// anything, then applies the steps as they come.
class RegTextReader {
 public:
  // Throws RegTextError when the header is neither form (see parseRegText).
  // The bytes are let go once decoded.
  explicit RegTextReader(std::vector<std::uint8_t>&& fileBytes, unsigned ansiCodePage = 1252);

  // Hands the steps to `take` in file order. Throws RegTextError, as
  // parseRegText does, at the first line that does not read; the steps
  // before it have been handed out by then.
  void forEach(const std::function<void(RegOperation&&)>& take) const;

 private:
  std::string text_;
  RegTextForm form_ = RegTextForm::Version5;
  unsigned codePage_;
};

// Parses a whole file. "REGEDIT4" is read in `ansiCodePage`, "Windows
// Registry Editor Version 5.00" in UTF-16 (with its byte-order mark) or
// UTF-8 (with or without one). Throws RegTextError when the header is
// neither, or, with the line number, when any line does not read: a key line
// cut short or naming an unknown root, a value line outside a key, a data
// form it does not know, malformed data, a continued line cut short by a
// blank line, a key line or the end of the file, a NUL in a key or value
// name. Nothing of such a file is returned.
std::vector<RegOperation> parseRegText(const std::vector<std::uint8_t>& fileBytes,
                                       unsigned ansiCodePage = 1252);
// The same; the bytes are let go as soon as they are decoded, so a large
// file is not held twice while it is read.
std::vector<RegOperation> parseRegText(std::vector<std::uint8_t>&& fileBytes, unsigned ansiCodePage = 1252);

}  // namespace kv::platform
