/*
 * Turns two independent views of registry contents, a list of RegOperation records and the text
 * hivexregedit exports, into the same sorted list of canonical lines, so a test can compare them
 * with plain vector equality. Both paths build every line through keyLine and valueLine. As a
 * result, key and value names are case-folded and data becomes uppercase hex in one shared way.
 * Both finish by sorting, so the order in which keys and values arrive never matters.
 */
#include "support/reg_canonical.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "platform/registry.h"
#include "platform/text_codec.h"

namespace kv::test {
namespace {

// Gives two uppercase hex digits per byte with no separators: {0x0A, 0xFF} gives "0AFF". The
// buffer holds the two digits and the terminating NUL.
std::string hex(const std::vector<std::uint8_t>& data) {
  std::string out;
  char b[4];
  for (auto byte : data) {
    std::snprintf(b, sizeof b, "%02X", byte);
    out += b;
  }
  return out;
}

std::string keyLine(const std::string& key) { return platform::foldCase(key); }

std::string valueLine(const std::string& key, const std::string& name, std::uint32_t type,
                      const std::vector<std::uint8_t>& data) {
  return keyLine(key) + "\t" + platform::foldCase(name) + "\t" + std::to_string(type) + "\t" + hex(data);
}

// Sorting removes any dependence on the order in which keys and values were visited.
std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

std::vector<std::string> canonicalFromOperations(const std::vector<platform::RegOperation>& ops,
                                                 const std::string& dropPrefix) {
  std::vector<std::string> lines;
  // Each operation's path loses as many leading components as the prefix has, so paths become
  // relative to the hive root like the export's. A path with fewer components than the prefix
  // throws.
  const auto prefix = platform::splitKeyPath(dropPrefix);
  for (const auto& op : ops) {
    auto path = platform::splitKeyPath(op.keyPath);
    if (path.size() < prefix.size()) throw std::runtime_error("key outside " + dropPrefix + ": " + op.keyPath);
    path.erase(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(prefix.size()));
    const std::string key = platform::joinKeyPath(path);
    // Only OpenKey and SetValue produce lines; any other kind adds nothing.
    if (op.kind == platform::RegOperation::Kind::OpenKey) lines.push_back(keyLine(key));
    if (op.kind == platform::RegOperation::Kind::SetValue)
      lines.push_back(valueLine(key, op.value.name, op.value.type, op.value.data));
  }
  return sorted(std::move(lines));
}

std::vector<std::string> canonicalFromHivexregedit(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line, key;
  while (std::getline(in, line)) {
    // getline keeps the '\r' of CRLF exports, which would otherwise end up in names and data.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 3 && line.front() == '[' && line.back() == ']') {
      // Splitting and rejoining gives the key the same form canonicalFromOperations produces. The
      // size check needs at least one character between the brackets.
      key = platform::joinKeyPath(platform::splitKeyPath(line.substr(1, line.size() - 2)));
      lines.push_back(keyLine(key));
      continue;
    }
    // Blank lines and the header line carry no key or value.
    if (line.empty() || line.rfind("Windows Registry", 0) == 0) continue;
    std::string name;
    std::size_t at = 0;
    // '@' is the unnamed default value, so the name stays empty.
    if (line[0] == '@') {
      at = 1;
    } else if (line[0] == '"') {
      for (at = 1; at < line.size() && line[at] != '"'; ++at) {
        // A backslash takes the next character literally, so "a\"b" yields the name a"b.
        if (line[at] == '\\' && at + 1 < line.size()) ++at;
        name += line[at];
      }
      // Steps past the closing quote onto the '=' checked next.
      ++at;
    }
    if (at >= line.size() || line[at] != '=') throw std::runtime_error("unexpected line: " + line);
    const std::string data = line.substr(at + 1);
    std::uint32_t type = 0;
    std::vector<std::uint8_t> bytes;
    // DWORD data is hex text stored as four little-endian bytes: dword:00000102 gives bytes 02 01
    // 00 00, hex "02010000", type 4.
    if (data.rfind("dword:", 0) == 0) {
      type = 4;
      const auto v = static_cast<std::uint32_t>(std::stoul(data.substr(6), nullptr, 16));
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    } else if (data.rfind("hex(", 0) == 0) {
      const auto close = data.find("):");
      // The type between "hex(" and "):" is hex too: hex(2):41,00 gives type 2 and bytes 41 00.
      // Empty items, as after a trailing comma, are skipped.
      type = static_cast<std::uint32_t>(std::stoul(data.substr(4, close - 4), nullptr, 16));
      std::istringstream list(data.substr(close + 2));
      for (std::string b; std::getline(list, b, ',');)
        if (!b.empty()) bytes.push_back(static_cast<std::uint8_t>(std::stoul(b, nullptr, 16)));
    } else {
      // Any other data form throws, so an export form this parser does not handle fails the test
      // instead of being silently dropped.
      throw std::runtime_error("unexpected data: " + line);
    }
    lines.push_back(valueLine(key, name, type, bytes));
  }
  return sorted(std::move(lines));
}

}  // namespace kv::test
