#include "platform/reg_text.h"

#include <algorithm>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "platform/hex_text.h"
#include "platform/text_codec.h"

namespace kv::platform {
namespace {

constexpr std::string_view kRegedit4Header = "REGEDIT4";
constexpr std::string_view kVersion5Header = "Windows Registry Editor Version 5.00";
constexpr std::uint8_t kBom[] = {0xFF, 0xFE};
constexpr std::string_view kLineEnd = "\r\n";
// How much text a streaming writer gathers before it hands it over.
constexpr std::size_t kStreamPiece = std::size_t{1} << 20;

// Hex lists break after the byte whose comma takes the line past this
// column; the next line starts with two blanks.
constexpr std::size_t kHexWrapColumn = 76;
constexpr std::string_view kHexIndent = "  ";

// Largest number of hex digits in a "dword:" value or a "hex(N)" type.
constexpr std::size_t kMaxNumberDigits = 8;

constexpr char kLowerHexDigits[] = "0123456789abcdef";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::uint32_t> parseHexNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > kMaxNumberDigits) return std::nullopt;
  std::uint32_t v = 0;
  for (const char c : digits) {
    const int d = hexDigitValue(c);
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  return v;
}

std::string hexNumber(std::uint32_t v, std::size_t minDigits) {
  std::string out;
  do {
    out.insert(out.begin(), kLowerHexDigits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  if (out.size() < minDigits) out.insert(0, minDigits - out.size(), '0');
  return out;
}

// A line break inside a name or a comment would start a line of its own in
// the file and be read as a key or value; such breaks become blanks.
std::string oneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// Double backslashes collapse; no backslash at either end.
std::string normaliseKeyPath(std::string_view path) {
  std::string out;
  for (const char c : path) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// Reads a quoted text at the start of `s` (which begins with the quote);
// returns the text and what follows the closing quote.
std::optional<std::pair<std::string, std::string_view>> readQuoted(std::string_view s) {
  std::string text;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') return std::pair{std::move(text), s.substr(i + 1)};
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) ++i;
    text += s[i];
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> parseHexList(std::string_view s) {
  std::vector<std::uint8_t> out;
  int high = -1;
  for (const char c : s) {
    if (c == ',' || isBlank(c)) continue;
    const int d = hexDigitValue(c);
    if (d < 0) return std::nullopt;
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<std::uint8_t>((high << 4) | d));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return out;
}

// Expandable and multi-strings in the 8-bit form are code-page text; data
// ending in three zero bytes is UTF-16LE already (a wide terminator after a
// character whose high byte is zero), which is how the importer tells them
// apart.
std::vector<std::uint8_t> storedFromAnsiHex(const std::vector<std::uint8_t>& bytes, unsigned codePage) {
  const std::size_t n = bytes.size();
  if (n >= 3 && bytes[n - 1] == 0 && bytes[n - 2] == 0 && bytes[n - 3] == 0) return bytes;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), n);
  return utf8ToUtf16LeBytes(ansiToUtf8(text, codePage));
}

bool isAnsiConvertedType(std::uint32_t type) { return type == REG_EXPAND_SZ_T || type == REG_MULTI_SZ_T; }

// What the 8-bit form cannot hold is checked against the code page itself:
// text goes through it and back, and must come out unchanged.
struct Encoding {
  RegTextForm form;
  unsigned codePage;

  bool survives(const std::string& utf8) const {
    return form == RegTextForm::Version5 || ansiToUtf8(utf8ToAnsi(utf8, codePage), codePage) == utf8;
  }
  // Characters as the file counts them: code-page bytes or UTF-16 units.
  std::size_t columns(std::string_view utf8) const {
    return form == RegTextForm::Regedit4 ? utf8ToAnsi(utf8, codePage).size() : utf8ToUtf16(utf8).size();
  }
};

std::string keyLine(std::string_view marker, RegRoot root, std::string_view keyPath) {
  const std::string path = normaliseKeyPath(oneLine(keyPath));
  return "[" + std::string(marker) + rootLongName(root) + (path.empty() ? "" : "\\" + path) + "]";
}

std::string valueNameText(std::string_view name) { return name.empty() ? "@" : quoted(oneLine(name)); }

// The text of a REG_SZ when a quoted string carries its bytes exactly: one
// terminator at the very end, no line breaks, well-formed UTF-16, and every
// character held by the file's encoding.
std::optional<std::string> quotableText(const std::vector<std::uint8_t>& data, const Encoding& encoding) {
  std::string text = regDataAsString(data);
  if (text.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  if (regStringData(text) != data || !encoding.survives(text)) return std::nullopt;
  return text;
}

// The bytes a hex(N) list shows. In the 8-bit form expandable and multi-strings
// are written as code-page text when that reads back to the same UTF-16;
// otherwise the stored bytes go out unchanged.
std::vector<std::uint8_t> hexBytes(const RegValue& v, const Encoding& encoding) {
  if (encoding.form == RegTextForm::Version5 || !isAnsiConvertedType(v.type)) return v.data;
  const std::string ansi = utf8ToAnsi(utf16LeBytesToUtf8(v.data.data(), v.data.size()), encoding.codePage);
  std::vector<std::uint8_t> candidate(ansi.begin(), ansi.end());
  if (storedFromAnsiHex(candidate, encoding.codePage) == v.data) return candidate;
  return v.data;
}

std::string hexText(std::string prefix, const std::vector<std::uint8_t>& bytes, const Encoding& encoding) {
  constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
  std::size_t column = encoding.columns(prefix);
  std::string out = std::move(prefix);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += kUpperHexDigits[bytes[i] >> 4];
    out += kUpperHexDigits[bytes[i] & 0xF];
    column += 2;
    if (i + 1 == bytes.size()) break;
    out += ',';
    if (++column > kHexWrapColumn) {
      out += '\\';
      out += kLineEnd;
      out += kHexIndent;
      column = kHexIndent.size();
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- writer

RegTextWriter::RegTextWriter(RegTextForm form, unsigned ansiCodePage) : form_(form), codePage_(ansiCodePage) {
  line(form == RegTextForm::Regedit4 ? kRegedit4Header : kVersion5Header);
}

void RegTextWriter::beginKey(RegRoot root, std::string_view keyPath) {
  line("");
  line(keyLine("", root, keyPath));
}

void RegTextWriter::deleteKey(RegRoot root, std::string_view keyPath) {
  line("");
  line(keyLine("-", root, keyPath));
}

void RegTextWriter::deleteValue(std::string_view name) { line(valueNameText(name) + "=-"); }

void RegTextWriter::comment(std::string_view text) { line("// " + oneLine(text)); }

void RegTextWriter::rawLine(std::string_view text) { line(oneLine(text)); }

void RegTextWriter::line(std::string_view utf8) {
  text_ += utf8;
  text_ += kLineEnd;
  if (sink_ && text_.size() >= kStreamPiece) hand();
}

void RegTextWriter::value(const RegValue& v) {
  const Encoding encoding{form_, codePage_};
  const std::string name = valueNameText(v.name);
  switch (v.type) {
    case REG_SZ_T:
      if (const auto text = quotableText(v.data, encoding)) return line(name + "=" + quoted(*text));
      break;
    case REG_DWORD_T:
      if (v.data.size() == 4)
        return line(name + "=dword:" + hexNumber(static_cast<std::uint32_t>(*regDataAsNumber(v)), 8));
      break;
    case REG_BINARY_T:
      return line(hexText(name + "=hex:", v.data, encoding));
    default:
      break;
  }
  line(hexText(name + "=hex(" + hexNumber(v.type, 1) + "):", hexBytes(v, encoding), encoding));
}

std::vector<std::uint8_t> RegTextWriter::encode(std::string_view text, bool first) const {
  if (form_ == RegTextForm::Regedit4) {
    const std::string ansi = utf8ToAnsi(text, codePage_);
    return {ansi.begin(), ansi.end()};
  }
  std::vector<std::uint8_t> out;
  if (first) out.assign(std::begin(kBom), std::end(kBom));
  const std::vector<std::uint8_t> utf16 = utf8ToUtf16LeBytes(text);
  out.insert(out.end(), utf16.begin(), utf16.end());
  return out;
}

std::vector<std::uint8_t> RegTextWriter::bytes() const { return encode(text_ + std::string(kLineEnd), true); }

void RegTextWriter::streamTo(std::function<void(std::span<const std::uint8_t>)> sink) { sink_ = std::move(sink); }

// Pieces end at a line end, so no character is cut in two.
void RegTextWriter::hand() {
  sink_(encode(text_, !handed_));
  handed_ = true;
  text_.clear();
}

void RegTextWriter::finish() {
  if (!sink_) return;
  text_ += kLineEnd;
  hand();
}

// ---------------------------------------------------------------- reader

namespace {

constexpr std::uint8_t kUtf8Bom[] = {0xEF, 0xBB, 0xBF};

struct OpenKey {
  RegRoot root;
  std::string path;
};

[[noreturn]] void fail(std::size_t lineNumber, const std::string& reason) {
  throw RegTextError("registry text line " + std::to_string(lineNumber) + ": " + reason);
}

// hivex takes names as C strings: a NUL would cut the name short and the
// change would land on another key or value.
void refuseNul(std::string_view name, std::string_view what, std::size_t lineNumber) {
  if (name.find('\0') != std::string_view::npos) fail(lineNumber, "a NUL character in the " + std::string(what));
}

// Every line must read: a file that does not is refused whole, so that an
// import never applies part of what was meant.
class RegTextParser {
 public:
  RegTextParser(RegTextForm form, unsigned codePage, const std::function<void(RegOperation&&)>& take)
      : form_(form), codePage_(codePage), take_(take) {}

  void run(std::string_view text);

 private:
  void keyLine(std::string_view inner, std::size_t lineNumber);
  void valueLine(std::string_view line, std::size_t lineNumber);
  std::optional<RegValue> parseData(std::string_view data) const;
  void add(RegOperation::Kind kind, RegValue value = {});

  RegTextForm form_;
  unsigned codePage_;
  std::optional<OpenKey> key_;
  const std::function<void(RegOperation&&)>& take_;
};

// The lines of a text one after the other, without their line feeds.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : rest_(text), more_(!text.empty()) {}

  bool more() const { return more_; }
  std::size_t number() const { return number_; }  // of the line `next` gave last
  std::string_view peek() const { return more_ ? rest_.substr(0, rest_.find('\n')) : std::string_view{}; }
  std::string_view next() {
    const std::size_t end = rest_.find('\n');
    const std::string_view line = rest_.substr(0, end);
    more_ = end != std::string_view::npos && end + 1 < rest_.size();
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    ++number_;
    return line;
  }

 private:
  std::string_view rest_;
  bool more_;
  std::size_t number_ = 0;
};

bool isComment(std::string_view line) { return line.starts_with(';') || line.starts_with("//"); }

void RegTextParser::run(std::string_view text) {
  LineCursor lines(text);
  lines.next();  // the header line is checked by the caller
  while (lines.more()) {
    const std::string_view first = trim(lines.next());
    const std::size_t lineNumber = lines.number();
    if (first.empty() || isComment(first)) continue;
    if (first.front() == '[') {
      if (first.size() < 2 || first.back() != ']') fail(lineNumber, "the key line has no closing \"]\"");
      keyLine(first.substr(1, first.size() - 2), lineNumber);
      continue;
    }
    // A trailing backslash continues the line. A continuation that runs into
    // the end of the file, a blank line or a key line was cut short.
    std::string logical(first);
    while (logical.back() == '\\') {
      logical.pop_back();
      const std::string_view more = trim(lines.peek());
      if (more.empty() || more.front() == '[') fail(lineNumber, "the continued line is cut short");
      logical += more;
      lines.next();
    }
    if (!key_) fail(lineNumber, "a value line outside any key");
    valueLine(logical, lineNumber);
  }
}

void RegTextParser::keyLine(std::string_view inner, std::size_t lineNumber) {
  const bool deleting = inner.starts_with('-');
  if (deleting) inner.remove_prefix(1);
  refuseNul(inner, "key name", lineNumber);
  const std::size_t slash = inner.find('\\');
  const std::string_view rootName = inner.substr(0, slash);
  const std::optional<RegRoot> root = parseRootName(rootName);
  if (!root) fail(lineNumber, "unknown root key \"" + std::string(rootName) + "\"");
  key_ = OpenKey{*root, normaliseKeyPath(slash == std::string_view::npos ? "" : inner.substr(slash + 1))};
  add(deleting ? RegOperation::Kind::DeleteKey : RegOperation::Kind::OpenKey);
  if (deleting) key_.reset();
}

// `"name"=data`, `@=data`, a bare name before the first "=", and the two
// deletion forms `"name"=-` and `-"name"`.
void RegTextParser::valueLine(std::string_view line, std::size_t lineNumber) {
  const bool leadingDash = line.starts_with('-');
  if (leadingDash) line = trim(line.substr(1));
  if (line.empty()) fail(lineNumber, "no value name");
  RegValue value;
  std::string_view rest;
  if (line.front() == '@') {
    rest = line.substr(1);
  } else if (line.front() == '"') {
    auto name = readQuoted(line);
    if (!name) fail(lineNumber, "the value name has no closing quote");
    value.name = std::move(name->first);
    rest = name->second;
  } else {
    const std::size_t eq = line.find('=');
    value.name = std::string(trim(line.substr(0, eq)));
    if (value.name.empty()) fail(lineNumber, "no value name");
    rest = eq == std::string_view::npos ? std::string_view{} : line.substr(eq);
  }
  refuseNul(value.name, "value name", lineNumber);
  rest = trim(rest);
  if (leadingDash) {
    if (!rest.empty() && rest != "=") fail(lineNumber, "text after the value to delete");
    return add(RegOperation::Kind::DeleteValue, std::move(value));
  }
  if (!rest.starts_with('=')) fail(lineNumber, "no \"=\" after the value name");
  const std::string_view data = trim(rest.substr(1));
  if (data == "-") return add(RegOperation::Kind::DeleteValue, std::move(value));
  std::optional<RegValue> parsed = parseData(data);
  if (!parsed) fail(lineNumber, "the data of \"" + value.name + "\" cannot be read");
  parsed->name = std::move(value.name);
  add(RegOperation::Kind::SetValue, std::move(*parsed));
}

std::optional<RegValue> RegTextParser::parseData(std::string_view data) const {
  constexpr std::string_view kDword = "dword:", kHex = "hex:", kTypedHex = "hex(";
  RegValue v;
  if (data.starts_with('"')) {
    const auto text = readQuoted(data);
    if (!text || !trim(text->second).empty()) return std::nullopt;
    v.type = REG_SZ_T;
    v.data = regStringData(text->first);
    return v;
  }
  if (startsWithNoCase(data, kDword)) {
    const auto number = parseHexNumber(trim(data.substr(kDword.size())));
    if (!number) return std::nullopt;
    v.type = REG_DWORD_T;
    v.data = regDwordData(*number);
    return v;
  }
  std::string_view list;
  if (startsWithNoCase(data, kHex)) {
    v.type = REG_BINARY_T;
    list = data.substr(kHex.size());
  } else if (startsWithNoCase(data, kTypedHex)) {
    const std::size_t close = data.find("):");
    if (close == std::string_view::npos) return std::nullopt;
    const auto type = parseHexNumber(data.substr(kTypedHex.size(), close - kTypedHex.size()));
    if (!type) return std::nullopt;
    v.type = *type;
    list = data.substr(close + 2);
  } else {
    return std::nullopt;
  }
  auto bytes = parseHexList(list);
  if (!bytes) return std::nullopt;
  const bool convert = form_ == RegTextForm::Regedit4 && isAnsiConvertedType(v.type);
  v.data = convert ? storedFromAnsiHex(*bytes, codePage_) : std::move(*bytes);
  return v;
}

void RegTextParser::add(RegOperation::Kind kind, RegValue value) {
  take_(RegOperation{kind, key_->root, key_->path, std::move(value)});
}

bool startsWithBytes(const std::vector<std::uint8_t>& bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::string_view firstLine(std::string_view text) { return trim(text.substr(0, text.find('\n'))); }

// The file's text in UTF-8 and its form; throws when the header is neither.
// "REGEDIT4" is text in the code page; the Version 5 header comes in UTF-16
// with its byte-order mark, as regedit writes it, or in UTF-8, with or
// without one, as editors save it.
std::pair<std::string, RegTextForm> decodeFile(const std::vector<std::uint8_t>& bytes, unsigned codePage) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string text;
  if (startsWithBytes(bytes, kBom)) {
    // An odd byte count (a cut file) loses only its last half character.
    text = utf16LeBytesToUtf8(bytes.data() + std::size(kBom), bytes.size() - std::size(kBom));
  } else if (startsWithBytes(bytes, kUtf8Bom)) {
    text = raw.substr(std::size(kUtf8Bom));
  } else if (firstLine(raw) == kRegedit4Header) {
    return {ansiToUtf8(raw, codePage), RegTextForm::Regedit4};
  } else {
    text = raw;
  }
  if (firstLine(text) == kVersion5Header) return {std::move(text), RegTextForm::Version5};
  throw RegTextError("registry text: the file starts neither with \"" + std::string(kRegedit4Header) +
                     "\" nor with \"" + std::string(kVersion5Header) + "\" (UTF-16 or UTF-8)");
}

}  // namespace

RegTextReader::RegTextReader(std::vector<std::uint8_t>&& fileBytes, unsigned ansiCodePage) : codePage_(ansiCodePage) {
  std::tie(text_, form_) = decodeFile(fileBytes, ansiCodePage);
  std::vector<std::uint8_t>().swap(fileBytes);
}

void RegTextReader::forEach(const std::function<void(RegOperation&&)>& take) const {
  RegTextParser(form_, codePage_, take).run(text_);
}

std::vector<RegOperation> parseRegText(const std::vector<std::uint8_t>& fileBytes, unsigned ansiCodePage) {
  return parseRegText(std::vector<std::uint8_t>(fileBytes), ansiCodePage);
}

std::vector<RegOperation> parseRegText(std::vector<std::uint8_t>&& fileBytes, unsigned ansiCodePage) {
  std::vector<RegOperation> ops;
  RegTextReader(std::move(fileBytes), ansiCodePage).forEach([&](RegOperation&& op) { ops.push_back(std::move(op)); });
  return ops;
}

}  // namespace kv::platform
