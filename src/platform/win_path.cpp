/*
 * Parses Windows path text into a WinPath and prints it back. parse strips a literal, device or
 * UNC prefix and reads the drive letter or the server and share. It then hands the remainder to
 * appendNames, which splits it into names, resolves "." and "..", strips trailing dots and blanks
 * in Win32 form, and lets splitStream peel a stream off the last name. str rebuilds the text,
 * adding the literal prefix when a reparse would otherwise lose a trailing dot or blank. join
 * reuses appendNames on a copy, so relative text follows the same rules as parse.
 */
#include "platform/win_path.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace kv::platform {
namespace {

// Win32 paths are normalised; "\\?\" and "\??\" paths go to the file system
// as written.
enum class Form { Win32, Literal };

// Both literal prefixes are four characters long, which parse relies on when it cuts them off with
// substr(4).
constexpr std::string_view kLiteralPrefixes[] = {"\\\\?\\", "\\??\\"};
constexpr std::string_view kDevicePrefix = "\\\\.\\";
constexpr std::string_view kUncPrefix = "\\\\";
constexpr std::string_view kLiteralUncPrefix = "UNC\\";
constexpr std::string_view kForbiddenChars = "\"*<>?|";
constexpr std::string_view kDataStreamType = "$DATA";

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A slash only spoils a name in literal form; in Win32 form it is a separator and never reaches a
// name.
bool validName(std::string_view name, Form form) {
  if (name.empty())
    return false;
  return std::none_of(name.begin(), name.end(), [form](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || c == ':' || c == '\\' || (form == Form::Literal && c == '/') ||
           kForbiddenChars.find(c) != std::string_view::npos;
  });
}

// appendNames strips a trailing dot or blank in Win32 form, so str must write a path holding such
// a name in literal form to keep it.
bool needsLiteralForm(std::string_view name) {
  return !name.empty() && (name.back() == '.' || name.back() == ' ');
}

std::string_view stripTrailingDotsAndBlanks(std::string_view name) {
  // For "a. ." the last kept character is "a", giving "a"; a name made only of dots and blanks,
  // such as "...", becomes empty and the caller skips it.
  const std::size_t end = name.find_last_not_of(". ");
  return end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1);
}

// Splits "name:stream[:$DATA]". False when malformed.
bool splitStream(std::string_view piece, Form form, std::string& name, std::string& stream) {
  const std::size_t first = piece.find(':');
  if (first == std::string_view::npos) {
    name = piece;
    stream.clear();
    return validName(piece, form);
  }
  const std::string_view base = piece.substr(0, first);
  std::string_view rest = piece.substr(first + 1);
  const std::size_t second = rest.find(':');
  // With a second colon, the third part must be $DATA in any case. "f:s:$data" gives name "f" and
  // stream "s", "f:s:x" is refused, and "f::$DATA" leaves an empty stream, meaning the main data.
  if (second != std::string_view::npos) {
    if (!equalsNoCase(rest.substr(second + 1), kDataStreamType))
      return false;
    rest = rest.substr(0, second);
  } else if (rest.empty()) {
    return false;
  }
  // appendNames checks "." and ".." against the whole piece, so a piece such as ".:s" only meets
  // this check here.
  if (!validName(base, form) || base == "." || base == ".." || (!rest.empty() && !validName(rest, form)))
    return false;
  name = base;
  stream = rest;
  return true;
}

// Appends the names of `rest` to `names` by the rules of `form`; the last
// piece may carry a stream. False when malformed.
bool appendNames(std::vector<std::string>& names, std::string& stream, std::string_view rest, Form form) {
  stream.clear();
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    std::size_t end = rest.find_first_of(form == Form::Literal ? "\\" : "\\/", pos);
    if (end == std::string_view::npos)
      end = rest.size();
    std::string_view piece = rest.substr(pos, end - pos);
    // True when only separators follow, so in "a\b\" the name "b" still counts as last and may
    // carry a stream.
    const bool last = rest.find_first_not_of("\\/", end) == std::string_view::npos;
    pos = end + 1;
    if (piece.empty())
      continue;
    // Literal paths refuse "." and ".." instead of resolving them, since their text goes to the
    // file system as written.
    if (form == Form::Literal && (piece == "." || piece == ".."))
      return false;
    if (piece == ".")
      continue;
    if (piece == "..") {
      // ".." at the root is dropped: "C:\..\a" parses to "C:\a".
      if (!names.empty())
        names.pop_back();
      continue;
    }
    if (form == Form::Win32) {
      piece = stripTrailingDotsAndBlanks(piece);
      if (piece.empty())
        continue;
    }
    std::string name;
    if (last) {
      if (!splitStream(piece, form, name, stream))
        return false;
    } else if (validName(piece, form)) {
      name = piece;
    } else {
      return false;
    }
    names.push_back(std::move(name));
  }
  return true;
}

}  // namespace

std::optional<WinPath> WinPath::parse(std::string_view text) {
  if (text.empty() || text.size() > kMaxWinPathBytes)
    return std::nullopt;
  Form form = Form::Win32;
  std::string body;
  bool unc = false;
  const bool literal = std::any_of(std::begin(kLiteralPrefixes), std::end(kLiteralPrefixes),
                                   [&](std::string_view p) { return text.starts_with(p); });
  if (literal) {
    form = Form::Literal;
    // The "UNC\" check after the literal prefix ignores case, unlike the prefixes themselves.
    body = text.substr(4);
    if (startsWithNoCase(body, kLiteralUncPrefix)) {
      unc = true;
      body.erase(0, kLiteralUncPrefix.size());
    }
  } else {
    body = text;
    // Slashes become backslashes before the prefix checks, so "//server/share" is read as UNC and
    // "//./C:/a" as a device path. A device name that is not a drive then fails the drive check
    // below.
    std::replace(body.begin(), body.end(), '/', '\\');
    if (body.starts_with(kDevicePrefix)) {
      body.erase(0, kDevicePrefix.size());
    } else if (body.starts_with(kUncPrefix)) {
      unc = true;
      body.erase(0, kUncPrefix.size());
    }
  }

  WinPath path;
  std::string_view rest = body;
  if (unc) {
    const std::size_t serverEnd = rest.find('\\');
    if (serverEnd == std::string_view::npos)
      return std::nullopt;
    // When nothing follows the share, shareEnd is the end of the text and rest becomes empty,
    // giving a share root. "\\server" alone, with no separator, is refused above.
    const std::size_t shareEnd = std::min(rest.find('\\', serverEnd + 1), rest.size());
    path.server_ = rest.substr(0, serverEnd);
    path.share_ = rest.substr(serverEnd + 1, shareEnd - serverEnd - 1);
    if (!validName(path.server_, form) || !validName(path.share_, form))
      return std::nullopt;
    rest = rest.substr(shareEnd);
  } else {
    // After the drive, only the end or a backslash may follow, which refuses drive-relative "C:a".
    if (rest.size() < 2 || !isDriveLetter(rest[0]) || rest[1] != ':' || (rest.size() > 2 && rest[2] != '\\'))
      return std::nullopt;
    // Clearing bit 0x20 upper-cases an ASCII letter, so "c" becomes "C", which operator== relies
    // on.
    path.drive_ = static_cast<char>(rest[0] & ~0x20);
    rest = rest.substr(2);
  }
  if (!appendNames(path.names_, path.stream_, rest, form))
    return std::nullopt;
  return path;
}

std::string WinPath::str() const {
  const bool literal = std::any_of(names_.begin(), names_.end(), needsLiteralForm) || needsLiteralForm(stream_);
  std::string out;
  if (isUnc()) {
    out = literal ? "\\\\?\\UNC\\" : "\\\\";
    out += server_ + "\\" + share_;
  } else {
    out = literal ? "\\\\?\\" : "";
    out += drive_;
    out += ":";
  }
  // A drive root gets its backslash ("C:\"), while a share root stays "\\server\share".
  if (names_.empty() && !isUnc())
    out += '\\';
  for (const std::string& name : names_)
    out += "\\" + name;
  if (!stream_.empty())
    out += ":" + stream_;
  return out;
}

WinPath WinPath::parent() const {
  WinPath up = withoutStream();
  if (!up.names_.empty())
    up.names_.pop_back();
  return up;
}

const std::string& WinPath::fileName() const {
  // A static empty string lets a root return a reference like any other path.
  static const std::string kNone;
  return names_.empty() ? kNone : names_.back();
}

std::string WinPath::extension() const {
  const std::string& name = fileName();
  // rfind takes the last dot: "x.tar.exe" gives ".exe", and ".profile" gives the whole name.
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string{} : name.substr(dot);
}

WinPath WinPath::withoutStream() const {
  WinPath copy = *this;
  copy.stream_.clear();
  return copy;
}

std::optional<WinPath> WinPath::join(std::string_view relative) const {
  // Rooted text and text starting with a drive are refused; only text relative to this path is
  // joined.
  if (relative.starts_with('\\') || relative.starts_with('/') ||
      (relative.size() >= 2 && isDriveLetter(relative[0]) && relative[1] == ':'))
    return std::nullopt;
  // The stream is cleared first; appendNames may set a new one from the last relative name.
  WinPath joined = withoutStream();
  if (!appendNames(joined.names_, joined.stream_, relative, Form::Win32))
    return std::nullopt;
  return joined;
}

bool WinPath::operator==(const WinPath& other) const {
  // Drives compare exactly because parse stores them upper case; every other part ignores case,
  // and name lists of different lengths never match.
  return drive_ == other.drive_ && equalsNoCase(server_, other.server_) && equalsNoCase(share_, other.share_) &&
         std::equal(names_.begin(), names_.end(), other.names_.begin(), other.names_.end(),
                    [](const std::string& a, const std::string& b) { return equalsNoCase(a, b); }) &&
         equalsNoCase(stream_, other.stream_);
}

}  // namespace kv::platform
