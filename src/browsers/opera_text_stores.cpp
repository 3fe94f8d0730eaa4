/*
 * Reads and edits Opera's text stores: the global history, made of fixed-size groups of lines, and
 * the hotlist, made of #FOLDER and #URL blocks. The parsers turn them into TCacheItem lists whose
 * DatabaseID is the entry's position. The Without functions take a set of those positions and
 * return the text without those entries, copying every other line byte for byte, line breaks
 * included. Both parsers stop at kMaxStoreItems.
 */
#include "browsers/opera_text_stores.h"

#include <charconv>
#include <optional>

#include "platform/text_codec.h"

namespace kv::browsers {
namespace {

struct Line {
  std::string_view text;   // without its line break
  std::string_view whole;  // with it
};

// Splits after each '\n' and keeps a last line that has no break. For example, "a\r\nb" gives "a"
// with the whole "a\r\n", and then "b". Empty text gives no lines.
std::vector<Line> linesOf(std::string_view text) {
  std::vector<Line> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    Line line{text.substr(start, end - start), text.substr(start, end - start)};
    while (!line.text.empty() && (line.text.back() == '\n' || line.text.back() == '\r')) line.text.remove_suffix(1);
    out.push_back(line);
    start = end;
  }
  return out;
}

// The whole text must be a decimal integer; empty text, a leading '+' or spaces, and trailing
// characters all give nullopt.
std::optional<std::int64_t> integer(std::string_view text) {
  std::int64_t value = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Three lines an entry in older files; a fourth in later ones. The sixth
// line tells them apart: in files of three it is a visit time.
std::size_t entrySize(const std::vector<Line>& lines) {
  // With fewer than 7 lines the sixth cannot be compared, so exactly 4 lines means one four-line
  // entry and anything else means three.
  if (lines.size() < 7) return lines.size() == 4 ? 4 : 3;
  const auto sixth = integer(lines[5].text);
  // In a four-line file the sixth line is the second entry's URL, so it is not a number. For
  // example, "1200000000" means entries of 3 lines, while "abc" or "5" means entries of 4.
  return !sixth || *sixth < 1000000000 ? 4 : 3;
}

// Trailing carriage returns are also cut, unlike leading ones.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<TCacheItem> parseOperaHistory(std::string_view text, const TargetTimeZone& zone) {
  const auto lines = linesOf(text);
  const auto size = entrySize(lines);
  std::vector<TCacheItem> items;
  // A trailing group shorter than the entry size is not read.
  for (std::size_t first = 0; first + size <= lines.size() && items.size() < kMaxStoreItems; first += size) {
    TCacheItem item;
    item.Name = std::string(lines[first].text);
    item.Path = std::string(lines[first + 1].text);
    // A visit time that is not a number becomes 0 before conversion.
    item.LastAccess = zone.localFromUnix(integer(lines[first + 2].text).value_or(0));
    item.DatabaseID = static_cast<std::int64_t>(first / size);
    for (std::size_t i = 0; i < size; ++i) item.Plaintext += std::string(lines[first + i].text) + "\n";
    items.push_back(std::move(item));
  }
  return items;
}

std::string operaHistoryWithout(std::string_view text, const std::set<std::int64_t>& entries) {
  const auto lines = linesOf(text);
  const auto size = entrySize(lines);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A last entry cut short is no entry and stays.
    const bool whole = (i / size + 1) * size <= lines.size();
    if (!whole || !entries.contains(static_cast<std::int64_t>(i / size))) out += lines[i].whole;
  }
  return out;
}

std::vector<TCacheItem> parseOperaHotlist(std::string_view text, const TargetTimeZone& zone) {
  enum class Block { none, folder, url };
  std::vector<TCacheItem> items;
  std::string folder;
  Block block = Block::none;
  for (const auto& line : linesOf(text)) {
    const auto content = trimmed(line.text);
    // An item is created when its #URL line is seen, so the url block always has an item to fill;
    // when the limit is reached the next #URL ends the parse.
    if (content == "#FOLDER") {
      block = Block::folder;
    } else if (content == "#URL") {
      block = Block::url;
      if (items.size() >= kMaxStoreItems) break;
      items.emplace_back();
      items.back().Path = folder;
      items.back().DatabaseID = static_cast<std::int64_t>(items.size() - 1);
    } else if (content.empty()) {
      block = Block::none;
    } else if (content == "-") {
      // "-" closes the innermost folder by cutting the last part of the backslash-joined folder
      // path.
      const auto cut = folder.rfind('\\');
      folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    } else if (const auto equals = content.find('='); equals != std::string_view::npos && block != Block::none) {
      const auto key = trimmed(content.substr(0, equals));
      const auto value = std::string(trimmed(content.substr(equals + 1)));
      if (block == Block::folder) {
        // A folder's NAME becomes a new part of the path that later links are filed under.
        if (platform::equalsNoCase(key, "NAME")) folder = folder.empty() ? value : folder + "\\" + value;
        continue;
      }
      auto& item = items.back();
      if (platform::equalsNoCase(key, "NAME")) item.Name = value;
      else if (platform::equalsNoCase(key, "URL")) item.Host = value;
      else if (platform::equalsNoCase(key, "SHORT NAME")) item.Content = value;
      else if (platform::equalsNoCase(key, "DESCRIPTION")) item.Plaintext = value;
      else if (platform::equalsNoCase(key, "CREATED")) item.Expires = zone.localFromUnix(integer(value).value_or(0));
      else if (platform::equalsNoCase(key, "VISITED")) item.LastAccess = zone.localFromUnix(integer(value).value_or(0));
    }
  }
  return items;
}

std::string operaHotlistWithout(std::string_view text, const std::set<std::int64_t>& links) {
  std::string out;
  std::int64_t link = -1;
  bool dropping = false;
  for (const auto& line : linesOf(text)) {
    const auto content = trimmed(line.text);
    if (content == "#URL") {
      // Links are counted in the same order as the DatabaseID given by parseOperaHotlist, and the
      // #URL line itself is dropped along with the link.
      dropping = links.contains(++link);
    } else if (content == "#FOLDER" || content == "-") {
      // A folder start or a folder end is never dropped, even when it follows a dropped link with
      // no empty line between them.
      dropping = false;
    }
    if (!dropping) out += line.whole;
    // The empty line that ends a dropped link goes with it.
    if (content.empty()) dropping = false;
  }
  return out;
}

}  // namespace kv::browsers
