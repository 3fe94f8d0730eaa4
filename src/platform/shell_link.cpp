/*
 * Reads and writes Windows shell link files. parseShellLink checks the 0x4C-byte header and the
 * CLSID, then walks the optional sections in their fixed order (ID list, link info, counted
 * strings, extra data blocks), advancing one offset through them. It takes the target from the
 * first non-empty of link info, ID list, environment block and relative path. writeShellLink
 * classifies the target as a parsable path, a text with "%" variables or a relative path. It sets
 * the flags to match and emits the same sections in the same order, always as Unicode.
 */
#include "platform/shell_link.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/byte_view.h"
#include "platform/shell_items.h"
#include "platform/shell_link_info.h"
#include "platform/text_codec.h"
#include "platform/win_path.h"

namespace kv::platform {
namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
// {00021401-0000-0000-C000-000000000046}, as stored.
constexpr std::array<std::uint8_t, 16> kLinkClsid = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// These are bits of the header's link-flags word at offset 20, and each present section is
// announced by its bit.
constexpr std::uint32_t kHasLinkTargetIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kHasName = 0x4;
constexpr std::uint32_t kHasRelativePath = 0x8;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kHasArguments = 0x20;
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kHasExpString = 0x200;
constexpr std::uint32_t kHasExpIcon = 0x4000;

constexpr std::uint32_t kEnvironmentBlock = 0xA0000001;
constexpr std::uint32_t kIconEnvironmentBlock = 0xA0000007;
// 0x314 = 788 = a 4-byte size + a 4-byte signature + 260 8-bit chars + 260 UTF-16 units of 2 bytes
// each.
constexpr std::uint32_t kEnvironmentBlockSize = 0x314;
constexpr std::size_t kEnvironmentAnsiChars = 260;

constexpr std::uint32_t kShowNormal = 1;
constexpr std::uint32_t kShowMaximized = 3;
constexpr std::uint32_t kShowMinNoActive = 7;
constexpr std::uint32_t kFileAttributeArchive = 0x20;

// Real links carry a handful of extra data blocks; more is a crafted file.
constexpr int kMaxExtraBlocks = 64;
constexpr std::size_t kMaxStringUnits = 0xFFFF;

// A counted string of the StringData section; advances `pos` past it.
std::optional<std::string> readCountedString(ByteView view, std::size_t& pos, bool unicode, unsigned ansiCodePage) {
  const auto count = view.u16(pos);
  if (!count) return std::nullopt;
  // The count is in characters, so a Unicode string of 5 characters takes 10 bytes after its
  // 2-byte count. A count of 0 gives an empty string.
  const std::size_t length = unicode ? 2u * *count : *count;
  const auto text = view.sub(pos + 2, length);
  if (!text) return std::nullopt;
  pos += 2 + length;
  if (unicode) return utf16LeBytesToUtf8(text->bytes().data(), length);
  return ansiToUtf8(std::string_view(reinterpret_cast<const char*>(text->bytes().data()), length), ansiCodePage);
}

// The text of an environment-variable or icon-environment block: the UTF-16
// copy when it holds one, else the 8-bit one.
std::string environmentBlockText(ByteView block, unsigned ansiCodePage) {
  // The UTF-16 copy follows the 8-bit field: it starts at 8 + 260 = 268 and spans 520 bytes.
  if (const auto unicode = block.sub(8 + kEnvironmentAnsiChars, 2 * kEnvironmentAnsiChars)) {
    if (auto text = unicode->utf16String(0); text && !text->empty()) return *text;
  }
  if (const auto ansi = block.sub(8, kEnvironmentAnsiChars)) {
    if (const auto text = ansi->cString(0)) return ansiToUtf8(*text, ansiCodePage);
  }
  return {};
}

struct ExtraData {
  std::string environmentTarget;
  std::string iconEnvironment;
};

// The ExtraData section from `pos` on, up to its terminal block; nullopt
// when a block runs past the end or the terminal block is missing.
std::optional<ExtraData> readExtraData(ByteView view, std::size_t pos, unsigned ansiCodePage) {
  ExtraData extra;
  // The loop allows kMaxExtraBlocks + 1 rounds, so 64 data blocks followed by the terminal block
  // still pass.
  for (int i = 0; i <= kMaxExtraBlocks; ++i) {
    const auto size = view.u32(pos);
    if (!size) return std::nullopt;
    // A size below 4 is the terminal block that ends the section.
    if (*size < 4) return extra;
    // A block must hold at least its size and its signature, so a size of 4 to 7 is malformed.
    const auto block = *size >= 8 ? view.sub(pos, *size) : std::nullopt;
    if (!block) return std::nullopt;
    // Other signatures are skipped by their size, and a repeated block overwrites the earlier
    // text.
    const std::uint32_t signature = *block->u32(4);
    if (signature == kEnvironmentBlock) extra.environmentTarget = environmentBlockText(*block, ansiCodePage);
    if (signature == kIconEnvironmentBlock) extra.iconEnvironment = environmentBlockText(*block, ansiCodePage);
    pos += *size;
  }
  return std::nullopt;
}

void putCountedString(std::vector<std::uint8_t>& out, std::string_view text, const char* what) {
  const std::vector<std::uint8_t> units = utf8ToUtf16LeBytes(text);
  // The count is a 16-bit number of UTF-16 units, so text needing more than 65535 units throws
  // instead of being cut.
  if (units.size() / 2 > kMaxStringUnits)
    throw std::length_error(std::string("shell link ") + what + " is longer than a link can hold");
  putLe16(out, static_cast<std::uint16_t>(units.size() / 2));
  out.insert(out.end(), units.begin(), units.end());
}

void putEnvironmentBlock(std::vector<std::uint8_t>& out, std::string_view text, unsigned ansiCodePage) {
  const std::string ansi = utf8ToAnsi(text, ansiCodePage);
  std::vector<std::uint8_t> units = utf8ToUtf16LeBytes(text);
  // Both copies must leave room for a terminating zero within 260 characters, so 259 is the
  // longest text accepted.
  if (ansi.size() >= kEnvironmentAnsiChars || units.size() / 2 >= kEnvironmentAnsiChars)
    throw std::length_error("shell link target with variables is longer than a link can hold");
  putLe32(out, kEnvironmentBlockSize);
  putLe32(out, kEnvironmentBlock);
  std::vector<std::uint8_t> ansiField(ansi.begin(), ansi.end());
  ansiField.resize(kEnvironmentAnsiChars, 0);
  units.resize(2 * kEnvironmentAnsiChars, 0);
  out.insert(out.end(), ansiField.begin(), ansiField.end());
  out.insert(out.end(), units.begin(), units.end());
}

}  // namespace

std::optional<ShellLink> parseShellLink(std::span<const std::uint8_t> bytes, unsigned ansiCodePage) {
  if (bytes.size() > kMaxShellLinkSize) return std::nullopt;
  const ByteView view(bytes);
  const auto clsid = view.sub(4, kLinkClsid.size());
  if (view.u32(0) != kHeaderSize || view.size() < kHeaderSize || !clsid ||
      !std::equal(kLinkClsid.begin(), kLinkClsid.end(), clsid->bytes().begin()))
    return std::nullopt;
  // The header has been checked to be at least 0x4C bytes long, so these fixed offsets can be read
  // directly.
  const std::uint32_t flags = *view.u32(20);
  ShellLink link;
  link.iconIndex = static_cast<std::int32_t>(*view.u32(56));
  const std::uint32_t show = *view.u32(60);
  // Any other value means a normal window to Windows.
  link.showCommand = static_cast<int>(show == kShowMaximized || show == kShowMinNoActive ? show : kShowNormal);

  std::size_t pos = kHeaderSize;
  std::string idListTarget;
  if (flags & kHasLinkTargetIdList) {
    const auto size = view.u16(pos);
    // The ID list's 2-byte size excludes itself, so pos moves by 2 + size. An unreadable list
    // fails the whole parse, but a list that names no path only leaves idListTarget empty.
    const auto list = size ? view.sub(pos + 2, *size) : std::nullopt;
    if (!list) return std::nullopt;
    idListTarget = pathFromIdList(*list, ansiCodePage);
    pos += 2 + *size;
  }
  std::string linkInfoTarget;
  if (flags & kHasLinkInfo) {
    const auto size = view.u32(pos);
    // The link info's 4-byte size includes itself. Unlike the ID list, a link info that yields no
    // target rejects the whole link.
    const auto info = size ? view.sub(pos, *size) : std::nullopt;
    const auto target = info ? targetFromLinkInfo(*info, ansiCodePage) : std::nullopt;
    if (!target) return std::nullopt;
    linkInfoTarget = *target;
    pos += *size;
  }

  const bool unicode = (flags & kIsUnicode) != 0;
  std::string relativePath;
  // The strings follow each other without tags, so they must be read in the format's order, with
  // pos running through every present one.
  const std::pair<std::uint32_t, std::string*> strings[] = {{kHasName, &link.description},
                                                            {kHasRelativePath, &relativePath},
                                                            {kHasWorkingDir, &link.workingFolder},
                                                            {kHasArguments, &link.arguments},
                                                            {kHasIconLocation, &link.iconLocation}};
  for (const auto& [flag, field] : strings) {
    if (!(flags & flag)) continue;
    auto text = readCountedString(view, pos, unicode, ansiCodePage);
    if (!text) return std::nullopt;
    *field = std::move(*text);
  }

  const auto extra = readExtraData(view, pos, ansiCodePage);
  if (!extra) return std::nullopt;
  // With variables the icon's path lives in its own block; the string is
  // that path expanded on the machine that wrote the link.
  if ((flags & kHasExpIcon) && !extra->iconEnvironment.empty()) link.iconLocation = extra->iconEnvironment;
  // The first non-empty candidate wins: link info, then ID list, then environment block, then
  // relative path. A link with none of them has an empty target.
  for (const std::string* candidate : std::initializer_list<const std::string*>{&linkInfoTarget, &idListTarget, &extra->environmentTarget, &relativePath}) {
    if (!candidate->empty()) {
      link.target = *candidate;
      break;
    }
  }
  return link;
}

std::vector<std::uint8_t> writeShellLink(const ShellLink& link, unsigned ansiCodePage) {
  // A drive or share path gets an ID list (drives only) and a link info; a
  // text with variables the environment block; anything else stays a
  // relative path.
  const auto path = link.target.find('%') == std::string::npos ? WinPath::parse(link.target) : std::nullopt;
  const bool withVariables = !path && link.target.find('%') != std::string::npos;
  const bool relative = !path && !withVariables && !link.target.empty();

  std::uint32_t flags = kIsUnicode;
  if (path && !path->isUnc()) flags |= kHasLinkTargetIdList;
  if (path) flags |= kHasLinkInfo;
  if (withVariables) flags |= kHasExpString;
  const std::pair<std::uint32_t, const std::string*> strings[] = {
      {kHasName, &link.description},        {kHasRelativePath, relative ? &link.target : nullptr},
      {kHasWorkingDir, &link.workingFolder}, {kHasArguments, &link.arguments},
      {kHasIconLocation, &link.iconLocation}};
  // A string is flagged only when it is non-empty, and the relative path only when its pointer was
  // set for the relative case. The writing loop below writes exactly the flagged strings, in the
  // order the parser reads them.
  for (const auto& [flag, text] : strings)
    if (text && !text->empty()) flags |= flag;

  std::vector<std::uint8_t> out;
  putLe32(out, kHeaderSize);
  out.insert(out.end(), kLinkClsid.begin(), kLinkClsid.end());
  putLe32(out, flags);
  putLe32(out, kFileAttributeArchive);
  out.resize(out.size() + 3 * 8 + 4, 0);  // three times, file size
  putLe32(out, static_cast<std::uint32_t>(link.iconIndex));
  // iconIndex and showCommand land at offsets 56 and 60, where parseShellLink reads them.
  putLe32(out, static_cast<std::uint32_t>(link.showCommand));
  out.resize(kHeaderSize, 0);  // hot key, reserved

  if (flags & kHasLinkTargetIdList) {
    const std::vector<std::uint8_t> list = idListForPath(*path, ansiCodePage);
    // The list's own size field is 16 bits, so a list over 65535 bytes throws.
    if (list.size() > 0xFFFF) throw std::length_error("shell link target is longer than a link can hold");
    putLe16(out, static_cast<std::uint16_t>(list.size()));
    out.insert(out.end(), list.begin(), list.end());
  }
  if (flags & kHasLinkInfo) {
    const std::vector<std::uint8_t> info = linkInfoForPath(*path, ansiCodePage);
    out.insert(out.end(), info.begin(), info.end());
  }
  const char* names[] = {"description", "relative path", "working folder", "arguments", "icon location"};
  for (std::size_t i = 0; i < std::size(strings); ++i)
    if (flags & strings[i].first) putCountedString(out, *strings[i].second, names[i]);
  if (withVariables) putEnvironmentBlock(out, link.target, ansiCodePage);
  // A zero size ends the extra data section, and parseShellLink requires that terminal block.
  putLe32(out, 0);
  return out;
}

}  // namespace kv::platform
