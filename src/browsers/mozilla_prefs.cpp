/*
 * Parses a prefs file line by line into user_pref items while keeping each line's raw text and
 * ending, so text() reproduces unchanged lines byte for byte. A Line that parsed points into
 * items_ by index. setString rewrites matching items and marks their lines changed, or appends a
 * new line. On output, lineOf regenerates only the changed lines.
 */
#include "browsers/mozilla_prefs.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "platform/text_codec.h"

namespace kv::browsers {
namespace {

constexpr std::string_view kBlanks = " \t\r";

class LineParser {
 public:
  explicit LineParser(std::string_view text) : text_(text) {}

  // Blanks are skipped even when the word then fails to match, which later calls would skip
  // anyway.
  bool literal(std::string_view word) {
    skipBlanks();
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // A JavaScript string in double quotes, its escapes resolved.
  std::optional<std::string> quoted() {
    skipBlanks();
    if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
    std::string out;
    for (++at_; at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c == '\\') {
        // A backslash at the end of the line leaves the string unterminated, so the line does not
        // parse.
        if (++at_ >= text_.size()) return std::nullopt;
        const char e = text_[at_];
        // Only n, t and r are translated. Any other escaped character stands for itself, so an
        // escaped quote gives a quote and an escaped backslash a backslash.
        out.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e);
      } else {
        out.push_back(c);
      }
    }
    // Reaching the end of the line without a closing quote fails.
    return std::nullopt;
  }

  // A bare word up to the closing bracket: true, false or a number.
  std::string bare() {
    skipBlanks();
    // The word stops at a closing bracket, space or tab. A comma or semicolon stays in the word
    // and then fails the type check.
    const auto end = text_.find_first_of(") \t", at_);
    auto word = text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
    at_ += word.size();
    return std::string(word);
  }

  bool atEnd() {
    skipBlanks();
    return at_ == text_.size();
  }

 private:
  void skipBlanks() {
    while (at_ < text_.size() && kBlanks.find(text_[at_]) != std::string_view::npos) ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

// Accepts only user_pref ( "name" , value ) ; with optional blanks between the parts. Any other
// line, such as a comment, is not an item and keeps only its raw text.
std::optional<TMozillaPrefsItem> parseLine(std::string_view line) {
  LineParser parser(line);
  TMozillaPrefsItem item;
  if (!parser.literal("user_pref") || !parser.literal("(")) return std::nullopt;
  auto name = parser.quoted();
  if (!name || !parser.literal(",")) return std::nullopt;
  item.name = std::move(*name);
  if (auto text = parser.quoted()) {
    item.value = std::move(*text);
  } else {
    item.value = parser.bare();
    // The integer must fit in 32 bits and fill the whole word: "42" and "-7" pass, while "4.2",
    // "+7", "0x10" and "99999999999" do not.
    std::int32_t number = 0;
    const auto* end = item.value.data() + item.value.size();
    if (item.value == "true" || item.value == "false") {
      item.type = TMozillaPrefsItem::Type::boolean;
    } else if (const auto read = std::from_chars(item.value.data(), end, number);
               !item.value.empty() && read.ec == std::errc() && read.ptr == end) {
      item.type = TMozillaPrefsItem::Type::integer;
    } else {
      return std::nullopt;
    }
  }
  // Any text after the semicolon, a trailing comment for example, makes the line fail.
  if (!parser.literal(")") || !parser.literal(";") || !parser.atEnd()) return std::nullopt;
  return item;
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Only quotes and backslashes are escaped, and newlines are written as \n. Tabs and carriage
    // returns are written raw, and quoted() still reads them back.
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out.push_back(c);
  }
  return out + "\"";
}

std::string lineOf(const TMozillaPrefsItem& item) {
  const auto value = item.type == TMozillaPrefsItem::Type::string ? quote(item.value) : item.value;
  return "user_pref(" + quote(item.name) + ", " + value + ");";
}

}  // namespace

TMozillaPrefsList TMozillaPrefsList::parse(std::string_view text) {
  TMozillaPrefsList list;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    auto raw = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // A last line with no newline keeps an empty ending, so a file without a final break is
    // written back without one.
    std::string ending = end == std::string_view::npos ? "" : "\n";
    if (!ending.empty() && !raw.empty() && raw.back() == '\r') {
      raw.remove_suffix(1);
      ending = "\r\n";
    }
    // The first line's break, LF or CRLF, becomes the break used for appended lines. A file with
    // no break keeps lineBreak_ as it was initialised.
    if (list.lines_.empty() && !ending.empty()) list.lineBreak_ = ending;
    Line line{std::string(raw), std::move(ending), std::nullopt, false};
    if (auto item = parseLine(raw)) {
      // The line stores an index rather than a pointer, so items_ can grow without invalidating
      // lines.
      line.item = list.items_.size();
      list.items_.push_back(std::move(*item));
    }
    list.lines_.push_back(std::move(line));
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  return list;
}

const TMozillaPrefsItem* TMozillaPrefsList::find(std::string_view name) const {
  for (const auto& item : items_) {
    if (platform::equalsNoCase(item.name, name)) return &item;
  }
  return nullptr;
}

void TMozillaPrefsList::setString(std::string_view name, std::string_view value) {
  for (auto& line : lines_) {
    // Every line whose item matches, ignoring case, is rewritten, so a duplicated pref changes in
    // each place and its type becomes string.
    if (!line.item || !platform::equalsNoCase(items_[*line.item].name, name)) continue;
    auto& item = items_[*line.item];
    item.type = TMozillaPrefsItem::Type::string;
    item.value = std::string(value);
    line.changed = true;
  }
  // find succeeds when a line matched above, so only a missing pref gets a new line.
  if (find(name)) return;
  items_.push_back({std::string(name), TMozillaPrefsItem::Type::string, std::string(value)});
  // The old last line gets a break first so that the new line does not run onto it.
  if (!lines_.empty() && lines_.back().ending.empty()) lines_.back().ending = lineBreak_;
  lines_.push_back({{}, lineBreak_, items_.size() - 1, true});
}

std::string TMozillaPrefsList::text() const {
  std::string out;
  for (const auto& line : lines_) {
    // A changed line always has an item, because setString sets both together.
    out += line.changed ? lineOf(items_[*line.item]) : line.raw;
    out += line.ending;
  }
  return out;
}

}  // namespace kv::browsers
