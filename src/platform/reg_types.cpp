/*
 * Converts between registry root keys and their text names, and between typed data (strings,
 * string lists, 32- and 64-bit numbers) and the raw little-endian bytes a hive stores. Root names
 * come from one table, matched by long or short name without regard to ASCII case. The string
 * helpers go through UTF-16LE by way of the text codec and append the zero terminators; the
 * readers stop at the first terminator or at the end of the data.
 */
#include "platform/reg_types.h"

#include <algorithm>
#include <array>

#include "platform/text_codec.h"

namespace kv::platform {
namespace {

struct RootName {
  RegRoot root;
  const char* longName;
  const char* shortName;
};

// Each root appears once, so parseRootName(rootLongName(r)) gives r back for all seven roots
// listed here.
constexpr std::array kRootNames{
    RootName{RegRoot::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    RootName{RegRoot::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    RootName{RegRoot::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    RootName{RegRoot::Users, "HKEY_USERS", "HKU"},
    RootName{RegRoot::PerformanceData, "HKEY_PERFORMANCE_DATA", "HKPD"},
    RootName{RegRoot::CurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"},
    RootName{RegRoot::DynData, "HKEY_DYN_DATA", "HKDD"},
};

// A second short form some tools write for HKEY_USERS.
constexpr std::string_view kUsersAltShortName = "HKUS";

// Folds only the letters A to Z, so other letters must match exactly; adding 32 maps 'A' (65) to
// 'a' (97).
bool asciiEqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Writes the low `bytes` bytes of v, least significant first: 0x01020304 with 4 gives 04 03 02 01.
void appendLe(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The caller must make sure data holds at least `bytes` bytes; regDataAsNumber checks the size
// before each call.
std::uint64_t readLe(const std::vector<std::uint8_t>& data, std::size_t bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v |= std::uint64_t{data[i]} << (8 * i);
  return v;
}

// UTF-16 units of the data; a trailing odd byte is dropped.
std::u16string utf16Units(const std::vector<std::uint8_t>& data) {
  // Each unit takes a low byte, then a high byte, so 5 bytes give 2 units and the fifth byte is
  // ignored.
  std::u16string units(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return units;
}

}  // namespace

std::string rootLongName(RegRoot root) {
  for (const auto& entry : kRootNames)
    if (entry.root == root) return entry.longName;
  // A root missing from the table is shown as its number in decimal, e.g. 0x80000007 gives
  // "2147483655".
  return std::to_string(static_cast<std::uint32_t>(root));
}

std::optional<RegRoot> parseRootName(std::string_view name) {
  for (const auto& entry : kRootNames)
    if (asciiEqualsNoCase(name, entry.longName) || asciiEqualsNoCase(name, entry.shortName)) return entry.root;
  // Checked after the table, so HKUS also names HKEY_USERS.
  if (asciiEqualsNoCase(name, kUsersAltShortName)) return RegRoot::Users;
  return std::nullopt;
}

std::vector<std::uint8_t> regStringData(std::string_view utf8) {
  std::vector<std::uint8_t> out = utf8ToUtf16LeBytes(utf8);
  // One UTF-16 NUL unit (two zero bytes) ends the string: "ab" gives 61 00 62 00 00 00.
  out.insert(out.end(), {0, 0});
  return out;
}

// Empty items are left out: an empty string would end the list early.
std::vector<std::uint8_t> regMultiStringData(const std::vector<std::string>& items) {
  std::vector<std::uint8_t> out;
  for (const auto& item : items) {
    if (item.empty()) continue;
    const std::vector<std::uint8_t> one = regStringData(item);
    out.insert(out.end(), one.begin(), one.end());
  }
  // The extra pair after the last item's own terminator ends the list: {"a"} gives 61 00 00 00 00
  // 00, and an empty list gives only 00 00.
  out.insert(out.end(), {0, 0});
  return out;
}

std::vector<std::uint8_t> regDwordData(std::uint32_t v) {
  std::vector<std::uint8_t> out;
  appendLe(out, v, 4);
  return out;
}

std::vector<std::uint8_t> regQwordData(std::uint64_t v) {
  std::vector<std::uint8_t> out;
  appendLe(out, v, 8);
  return out;
}

std::string regDataAsString(const std::vector<std::uint8_t>& data) {
  const std::u16string units = utf16Units(data);
  // find gives npos when there is no terminator, and substr(0, npos) keeps every unit, so
  // unterminated data still reads whole.
  return utf16ToUtf8(std::u16string_view(units).substr(0, units.find(u'\0')));
}

// The list ends at the first empty string (two terminators in a row) or at
// the end of the data, whichever comes first.
std::vector<std::string> regDataAsMultiString(const std::vector<std::uint8_t>& data) {
  const std::u16string units = utf16Units(data);
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start < units.size()) {
    // min turns npos into the end of the data, so a last item without its terminator is still
    // taken.
    const std::size_t end = std::min(units.find(u'\0', start), units.size());
    // An empty item, either a leading terminator or two in a row, ends the list.
    if (end == start) break;
    items.push_back(utf16ToUtf8(std::u16string_view(units).substr(start, end - start)));
    start = end + 1;
  }
  return items;
}

std::optional<std::uint64_t> regDataAsNumber(const RegValue& v) {
  switch (v.type) {
    case REG_DWORD_T:
      if (v.data.size() < 4) return std::nullopt;
      return readLe(v.data, 4);
    case REG_DWORD_BIG_ENDIAN_T:
      if (v.data.size() < 4) return std::nullopt;
      // Most significant byte first: 00 00 01 02 gives 258.
      return (std::uint64_t{v.data[0]} << 24) | (std::uint64_t{v.data[1]} << 16) |
             (std::uint64_t{v.data[2]} << 8) | v.data[3];
    case REG_QWORD_T:
      if (v.data.size() < 8) return std::nullopt;
      return readLe(v.data, 8);
    default:
      return std::nullopt;
  }
}

}  // namespace kv::platform
