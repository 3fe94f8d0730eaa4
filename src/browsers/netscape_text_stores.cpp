/*
 * Reads the two Netscape-era text stores into TCacheItem lists and rewrites a cookie file without
 * chosen lines. Both parsers cut the text into lines with `lines`, whose views point into the
 * caller's text. Cookie lines are split on TAB by `split`, while bookmark lines are searched
 * without regard to case by `findNoCase` and `attribute`. Numeric fields pass through `number` and
 * then the target time zone. A cookie item's Plaintext is its whole line, the same text
 * `cookiesTxtWithout` compares, so items from parseCookiesTxt are removed by passing their
 * Plaintext.
 */
#include "browsers/netscape_text_stores.h"

#include <algorithm>
#include <charconv>

#include "platform/text_codec.h"

namespace kv::browsers {
namespace {

// Firefox writes HTTP-only cookies as lines that look like comments.
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// Splits on LF and drops one trailing CR, so CRLF and LF files give the same lines. A final line
// break adds no empty line, but blank lines inside the text stay as empty views.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

// Always returns at least one field: "a\tb\t" gives "a", "b" and an empty third, and a line
// without the separator is a single field.
std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const auto end = line.find(separator, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

// Parses leading digits with an optional minus and ignores what follows; text that starts with no
// digit, or that overflows, leaves 0.
std::int64_t number(std::string_view text) {
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Folds both the text and the word, so "<a href=" matches "<A HREF="; `from` counts in the folded
// text.
std::size_t findNoCase(std::string_view text, std::string_view word, std::size_t from = 0) {
  const auto folded = platform::foldCase(text);
  return folded.find(platform::foldCase(word), from);
}

// The value of an attribute: quoted, or up to the next blank or ">".
std::string attribute(std::string_view line, std::string_view name) {
  // Looks for a blank, the name and "=", so the value starts name.size() + 2 past the blank.
  // Example: in ` ADD_DATE="100">`, rest starts at the quote and the result is "100". A missing
  // attribute gives "", which `number` turns into 0.
  const auto at = findNoCase(line, std::string(" ").append(name).append("="));
  if (at == std::string::npos) return {};
  auto rest = line.substr(at + name.size() + 2);
  // A quoted value runs to the next quote, or to the end of the line when no closing quote
  // follows.
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    return std::string(rest.substr(0, rest.find('"')));
  }
  return std::string(rest.substr(0, rest.find_first_of(" >")));
}

}  // namespace

std::vector<TCacheItem> parseCookiesTxt(std::string_view text, std::string_view file, const TargetTimeZone& zone) {
  // Sorting the views puts the items in lexicographic line order, not file order, and #HttpOnly_
  // lines sort among the other lines that start with '#'.
  auto sorted = lines(text);
  std::sort(sorted.begin(), sorted.end());
  std::vector<TCacheItem> items;
  for (const auto line : sorted) {
    auto cookie = line;
    // Only `cookie` loses the prefix; Plaintext below keeps the whole line so that
    // cookiesTxtWithout can match it.
    if (cookie.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) cookie.remove_prefix(kHttpOnlyPrefix.size());
    if (cookie.empty() || cookie.front() == '#') continue;
    const auto fields = split(cookie, '\t');
    // Lines without exactly seven fields are skipped, and the second field is never read.
    if (fields.size() != 7) continue;
    TCacheItem item;
    item.Host = std::string(fields[0]);
    item.Path = std::string(fields[2]);
    // Only the exact text "TRUE" counts as secure.
    item.ServerSecure = fields[3] == "TRUE";
    item.Expires = zone.localFromUnix(number(fields[4]));
    item.Name = std::string(fields[5]);
    item.Content = std::string(fields[6]);
    item.Plaintext = std::string(line);
    item.CacheFile = std::string(file);
    items.push_back(std::move(item));
    // Stops once kMaxStoreItems cookies are taken, so any later lines in sorted order are dropped.
    if (items.size() >= kMaxStoreItems) break;
  }
  return items;
}

std::string cookiesTxtWithout(std::string_view text, const std::set<std::string>& removed) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    // `end` moves past the LF so that `whole` keeps the line's own break and kept lines are copied
    // byte for byte.
    end = end == std::string_view::npos ? text.size() : end + 1;
    const auto whole = text.substr(start, end - start);
    auto line = whole;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Compares the line without its trailing CR and LF characters against the removed texts. A
    // final line without a break is compared the same way.
    if (!removed.contains(std::string(line))) out += whole;
    start = end;
  }
  return out;
}

std::vector<TCacheItem> parseBookmarksHtml(std::string_view text, const TargetTimeZone& zone) {
  std::vector<TCacheItem> items;
  // The current folder path, with names joined by a backslash. Each H3 heading appends a name and
  // each </DL> drops the last one.
  std::string folder;
  for (const auto line : lines(text)) {
    // A link is checked first, so a line that holds both a link and a heading counts as a link.
    if (const auto link = findNoCase(line, "<A HREF="); link != std::string::npos) {
      TCacheItem item;
      item.Path = folder;
      // link + 2 is the blank after "<A", which `attribute` needs in order to find " HREF=".
      item.Host = attribute(line.substr(link + 2), "HREF");
      // The link text lies between the first '>' after the tag start and "</A>". Without both, or
      // with them out of order, Name stays empty.
      const auto textStart = line.find('>', link);
      const auto textEnd = findNoCase(line, "</A>");
      if (textStart != std::string_view::npos && textEnd != std::string::npos && textEnd > textStart) {
        item.Name = std::string(line.substr(textStart + 1, textEnd - textStart - 1));
      }
      item.Content = attribute(line, "ID");
      item.Plaintext = std::string(line);
      // Missing or non-numeric dates become Unix time 0 before they are converted.
      item.Expires = zone.localFromUnix(number(attribute(line, "ADD_DATE")));
      item.LastAccess = zone.localFromUnix(number(attribute(line, "LAST_VISIT")));
      items.push_back(std::move(item));
      if (items.size() >= kMaxStoreItems) break;
    } else if (const auto heading = findNoCase(line, "<H3"); heading != std::string::npos) {
      const auto open = line.find('>', heading);
      const auto close = open == std::string_view::npos ? open : line.find('<', open);
      const auto name = open == std::string_view::npos ? std::string_view()
                                                        : line.substr(open + 1, close == std::string_view::npos
                                                                                    ? std::string_view::npos
                                                                                    : close - open - 1);
      // Example: the headings "Toolbar" then "News" give "Toolbar\News". A heading's name is the
      // text between its '>' and the next '<'.
      folder = folder.empty() ? std::string(name) : folder + "\\" + std::string(name);
    } else if (findNoCase(line, "</DL>") != std::string::npos) {
      const auto cut = folder.rfind('\\');
      // At the top level a </DL> leaves the folder empty.
      folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    }
  }
  return items;
}

}  // namespace kv::browsers
