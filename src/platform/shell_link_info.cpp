/*
 * Reads and builds the LinkInfo block of a shell link. Each offset stored in the block counts from
 * the block's own start, and every read goes through ByteView's bounded accessors. The reader
 * prefers the UTF-16 strings whenever the header is long enough to hold their offsets. The writer
 * lays out a zero-filled 0x24-byte header, then either a volume ID and local base path or a
 * network link, then the suffix. It fills in each offset as the bytes it points to are appended.
 */
#include "platform/shell_link_info.h"

#include <string_view>

#include "platform/text_codec.h"

namespace kv::platform {
namespace {

constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x2;
constexpr std::uint32_t kHeaderSize = 0x1C;
constexpr std::uint32_t kHeaderSizeWithUnicode = 0x24;
constexpr std::uint32_t kNetworkLinkSize = 0x14;
constexpr std::uint32_t kNetworkLinkSizeWithUnicode = 0x1C;
constexpr std::uint32_t kValidNetType = 0x2;
constexpr std::uint32_t kNetLanman = 0x00020000;
constexpr std::uint32_t kDriveFixed = 3;

// A string at the UTF-16 offset when that offset is set, else at the 8-bit one.
std::optional<std::string> pickString(ByteView view, std::optional<std::uint32_t> ansiOffset,
                                      std::optional<std::uint32_t> unicodeOffset, unsigned ansiCodePage) {
  // A zero offset means the string is absent. An unreadable or zero 8-bit offset gives "", while a
  // string that cannot be read at a set offset gives nullopt.
  if (unicodeOffset && *unicodeOffset != 0) return view.utf16String(*unicodeOffset);
  if (!ansiOffset || *ansiOffset == 0) return std::string();
  const auto text = view.cString(*ansiOffset);
  if (!text) return std::nullopt;
  return ansiToUtf8(*text, ansiCodePage);
}

std::string joinSuffix(std::string base, const std::string& suffix) {
  if (suffix.empty()) return base;
  // Adds a separator only when neither side has one, so C:\dir plus a.txt gives C:\dir\a.txt and a
  // base ending in '\' gets no doubled backslash.
  if (!base.empty() && base.back() != '\\' && suffix.front() != '\\') base += '\\';
  return base + suffix;
}

std::optional<std::string> networkName(ByteView info, std::uint32_t offset, unsigned ansiCodePage) {
  const auto size = info.u32(offset);
  // The network link's first u32 is its own size, so the sub-view bounds all reads inside it. The
  // UTF-16 name offset at 20 is read only when the 8-bit name starts past the short 0x14-byte
  // header.
  const auto link = size ? info.sub(offset, *size) : std::nullopt;
  if (!link) return std::nullopt;
  const auto netNameOffset = link->u32(8);
  if (!netNameOffset) return std::nullopt;
  const auto unicodeOffset = *netNameOffset > kNetworkLinkSize ? link->u32(20) : std::nullopt;
  return pickString(*link, netNameOffset, unicodeOffset, ansiCodePage);
}

void putAnsi(std::vector<std::uint8_t>& out, std::string_view utf8, unsigned ansiCodePage) {
  const std::string ansi = utf8ToAnsi(utf8, ansiCodePage);
  out.insert(out.end(), ansi.begin(), ansi.end());
  out.push_back(0);
}

void putUnicode(std::vector<std::uint8_t>& out, std::string_view utf8) {
  const std::vector<std::uint8_t> units = utf8ToUtf16LeBytes(utf8);
  out.insert(out.end(), units.begin(), units.end());
  putLe16(out, 0);
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) {
    if (!text.empty()) text += '\\';
    text += name;
  }
  return text;
}

}  // namespace

std::optional<std::string> targetFromLinkInfo(ByteView info, unsigned ansiCodePage) {
  const auto headerSize = info.u32(4);
  const auto flags = info.u32(8);
  // The header must reach offset 24 for the suffix. One of 0x24 bytes or more also holds UTF-16
  // offsets at 28 (base) and 32 (suffix).
  if (!headerSize || !flags || *headerSize < kHeaderSize) return std::nullopt;
  const bool unicode = *headerSize >= kHeaderSizeWithUnicode;
  const auto suffix = pickString(info, info.u32(24), unicode ? info.u32(32) : std::nullopt, ansiCodePage);
  if (!suffix) return std::nullopt;
  if (*flags & kVolumeIdAndLocalBasePath) {
    const auto base = pickString(info, info.u32(16), unicode ? info.u32(28) : std::nullopt, ansiCodePage);
    if (!base) return std::nullopt;
    // An empty local base path falls through to the network share. If both are empty, the result
    // is "" and not an error.
    if (!base->empty()) return joinSuffix(*base, *suffix);
  }
  if (*flags & kCommonNetworkRelativeLinkAndPathSuffix) {
    const auto offset = info.u32(20);
    const auto share = offset ? networkName(info, *offset, ansiCodePage) : std::nullopt;
    if (!share) return std::nullopt;
    if (!share->empty()) return joinSuffix(*share, *suffix);
  }
  return std::string();
}

std::vector<std::uint8_t> linkInfoForPath(const WinPath& path, unsigned ansiCodePage) {
  const bool network = path.isUnc();
  // Offsets left at zero stay absent for the reader: the volume ID and UTF-16 base on network
  // links, and the network link on local ones.
  std::vector<std::uint8_t> out(kHeaderSizeWithUnicode, 0);
  setLe32(out, 4, kHeaderSizeWithUnicode);
  setLe32(out, 8, network ? kCommonNetworkRelativeLinkAndPathSuffix : kVolumeIdAndLocalBasePath);

  std::string base;
  // For a local path the joined names are moved into the base path, leaving an empty suffix. Below
  // a share they stay the suffix.
  std::string suffix = joinNames(path.names());
  if (network) {
    setLe32(out, 20, static_cast<std::uint32_t>(out.size()));
    const std::size_t start = out.size();
    out.resize(start + kNetworkLinkSizeWithUnicode, 0);
    const std::string share = "\\\\" + path.server() + "\\" + path.share();
    // The 8-bit share name \\server\share follows the 0x1C-byte network header. Offset 20 points
    // to its UTF-16 copy after it, and the size at start is filled in last.
    setLe32(out, start + 4, kValidNetType);
    setLe32(out, start + 8, kNetworkLinkSizeWithUnicode);
    setLe32(out, start + 16, kNetLanman);
    putAnsi(out, share, ansiCodePage);
    setLe32(out, start + 20, static_cast<std::uint32_t>(out.size() - start));
    putUnicode(out, share);
    setLe32(out, start, static_cast<std::uint32_t>(out.size() - start));
  } else {
    setLe32(out, 12, static_cast<std::uint32_t>(out.size()));
    const std::size_t start = out.size();
    // Volume ID: size, drive type, serial, and a label offset of 0x10 just past these four fields,
    // then an empty label. Its size comes to 17 bytes.
    putLe32(out, 0x11);
    putLe32(out, kDriveFixed);
    putLe32(out, 0);  // serial number
    putLe32(out, 0x10);
    out.push_back(0);  // empty volume label
    // Drive C with names Windows and notepad.exe gives the base C:\Windows\notepad.exe.
    base = std::string(1, path.drive()) + ":\\" + suffix;
    suffix.clear();
    setLe32(out, start, static_cast<std::uint32_t>(out.size() - start));
    setLe32(out, 16, static_cast<std::uint32_t>(out.size()));
    putAnsi(out, base, ansiCodePage);
  }
  setLe32(out, 24, static_cast<std::uint32_t>(out.size()));
  putAnsi(out, suffix, ansiCodePage);
  if (!network) {
    setLe32(out, 28, static_cast<std::uint32_t>(out.size()));
    putUnicode(out, base);
  }
  setLe32(out, 32, static_cast<std::uint32_t>(out.size()));
  putUnicode(out, suffix);
  setLe32(out, 0, static_cast<std::uint32_t>(out.size()));
  return out;
}

}  // namespace kv::platform
