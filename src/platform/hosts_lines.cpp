/*
 * Parses single hosts-file lines: whether a trimmed line is an entry, its address, its host names
 * up to any # comment, and the comment itself. All functions work on views or copies and keep no
 * state.
 */
#include "platform/hosts_lines.h"

#include <algorithm>

namespace kv::platform {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kUndoWithBlank = "// {undo}";

std::string_view hostPart(std::string_view rest) {
  return rest.substr(0, rest.find('#'));
}

}  // namespace

bool IsEntryLine(std::string_view line) {
  return !line.empty() && line.front() != '#' && line.find_first_of(kBlanks) != std::string_view::npos;
}

bool IsLocalAddress(std::string_view address) {
  return address.substr(0, 8) == "127.0.0." || address == "0.0.0.0";
}

std::string_view TrimLine(std::string_view line) {
  // The unsigned cast keeps the bytes of UTF-8 sequences, which are 128 and above, from counting
  // as blanks.
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  return line;
}

void SplitLine(std::string_view line, std::string& rest, bool firstOnly, std::string& address) {
  const std::size_t separator = line.find_first_of(kBlanks);
  address = std::string(line.substr(0, separator));
  std::string_view after = separator == std::string_view::npos ? std::string_view() : line.substr(separator + 1);
  after.remove_prefix(std::min(after.find_first_not_of(kBlanks), after.size()));
  rest = std::string(after);
  // E.g. "// {undo}x" becomes "//{undo}x", the form InsertEntries looks for.
  if (rest.starts_with(kUndoWithBlank)) rest.erase(2, 1);
  // Cut at # first, then at the first blank: "a b # c" gives "a".
  if (firstOnly) rest = std::string(hostPart(rest).substr(0, rest.find_first_of(kBlanks)));
}

void SplitHosts(std::string_view line, std::vector<std::string>& hosts, std::string& address) {
  std::string rest;
  SplitLine(line, rest, false, address);
  hosts.clear();
  std::string_view names = hostPart(rest);
  while (true) {
    const std::size_t start = names.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) break;
    names.remove_prefix(start);
    const std::size_t end = std::min(names.find_first_of(kBlanks), names.size());
    // Control characters at a name's ends go, as they go from the ends of a
    // line: a name must read the same once a rewrite puts it last.
    if (const std::string_view host = TrimLine(names.substr(0, end)); !host.empty()) hosts.emplace_back(host);
    names.remove_prefix(end);
  }
}

std::string_view TrailingComment(std::string_view line) {
  const std::size_t separator = line.find_first_of(kBlanks);
  if (separator == std::string_view::npos) return {};
  const std::size_t hash = line.find('#', separator);
  if (hash == std::string_view::npos) return {};
  return TrimLine(line.substr(hash));
}

}  // namespace kv::platform
