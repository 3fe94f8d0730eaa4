/*
 * Converts between a shell item ID list and a drive path. pathFromIdList walks the size-prefixed
 * items and accepts only an optional My Computer root, then a volume item that gives the drive,
 * then file entries whose names are joined with backslashes. Any other item, or a name that could
 * leave its level, yields "". idListForPath writes the reverse: a root item, a volume item, one
 * file entry per name and a zero terminator.
 */
#include "platform/shell_items.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <string_view>

#include "platform/text_codec.h"

namespace kv::platform {
namespace {

// Deeper lists are not followed (the format's own size field caps a list at
// 64 KiB; this keeps a crafted one from making a path of thousands of names).
constexpr std::size_t kMaxItems = 512;

constexpr std::uint8_t kRootFolder = 0x1F;
constexpr std::uint8_t kFileEntryFolder = 0x31;
constexpr std::uint8_t kFileEntryFile = 0x32;
constexpr std::uint8_t kFileEntryUnicode = 0x04;
constexpr std::uint32_t kFileEntryExtension = 0xBEEF0004;
constexpr std::size_t kPrimaryNameOffset = 14;
constexpr std::size_t kVolumeItemSize = 25;

// {20D04FE0-3AEA-1069-A2D8-08002B30309D}, as stored.
constexpr std::array<std::uint8_t, 16> kMyComputer = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                                      0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

// Items are classed by bits 4 to 6 of the type byte: 0x2F is a volume (0x20), and 0x31 or 0x32 is
// a file entry (0x30).
bool isKind(std::uint8_t type, std::uint8_t kind) { return (type & 0x70) == kind; }

// Where the long name sits inside a file entry's extension block, by the
// block's version (Windows XP writes 3, Vista 7, Windows 7 8, later ones 9).
std::size_t longNameOffset(std::uint16_t version) {
  if (version >= 9) return 46;
  if (version == 8) return 42;
  if (version == 7) return 38;
  return 20;
}

std::optional<std::string> extensionLongName(ByteView item) {
  // The last two bytes of a file entry hold the offset of its extension block from the item's
  // start. An offset below 14 would overlap the primary name.
  const auto offset = item.u16(item.size() - 2);
  if (!offset || *offset < kPrimaryNameOffset) return std::nullopt;
  const auto size = item.u16(*offset);
  const auto version = item.u16(*offset + 2);
  const auto signature = item.u32(*offset + 4);
  if (!size || !version || *version < 3 || signature != kFileEntryExtension) return std::nullopt;
  const auto block = item.sub(*offset, *size);
  if (!block) return std::nullopt;
  return block->utf16String(longNameOffset(*version));
}

std::optional<std::string> fileEntryName(ByteView item, std::uint8_t type, unsigned ansiCodePage) {
  // The long name wins when it is present and non-empty. Otherwise bit 0x04 of the type says
  // whether the primary name at offset 14 is UTF-16 or an 8-bit string in the given code page.
  if (auto longName = extensionLongName(item); longName && !longName->empty()) return longName;
  if (type & kFileEntryUnicode) return item.utf16String(kPrimaryNameOffset);
  const auto primary = item.cString(kPrimaryNameOffset);
  if (!primary) return std::nullopt;
  return ansiToUtf8(*primary, ansiCodePage);
}

bool isPlainName(std::string_view name) {
  // Rejects empty, "." and ".." names and any name holding a separator or colon, so one item adds
  // exactly one path level and never a drive.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string_view::npos;
}

void appendItem(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& item) {
  // Each item's size field counts itself, hence the added 2.
  putLe16(out, static_cast<std::uint16_t>(item.size() + 2));
  out.insert(out.end(), item.begin(), item.end());
}

// A file entry the way Windows XP writes one: the 8-bit name, then an
// extension block holding the long name in UTF-16.
std::vector<std::uint8_t> fileEntry(const std::string& name, bool folder, unsigned ansiCodePage) {
  std::vector<std::uint8_t> item;
  item.push_back(folder ? kFileEntryFolder : kFileEntryFile);
  item.push_back(0);
  putLe32(item, 0);  // size
  putLe32(item, 0);  // modification time
  putLe16(item, folder ? 0x10 : 0x20);
  const std::string ansi = utf8ToAnsi(name, ansiCodePage);
  item.insert(item.end(), ansi.begin(), ansi.end());
  item.push_back(0);
  if (item.size() % 2 != 0) item.push_back(0);  // the size field comes before: names end on even offsets

  const std::vector<std::uint8_t> longName = utf8ToUtf16LeBytes(name);
  // Worked example for "a.txt": 12 header bytes plus "a.txt\0" make 18, already even. The block
  // then starts at 18 + 2 = 20, counted with the size field, and its size is 20 + 10 + 2 + 2 = 34.
  // appendItem writes 54 as the item size.
  const auto blockOffset = static_cast<std::uint16_t>(item.size() + 2);
  putLe16(item, static_cast<std::uint16_t>(20 + longName.size() + 2 + 2));
  putLe16(item, 3);
  putLe32(item, kFileEntryExtension);
  putLe32(item, 0);  // creation time
  putLe32(item, 0);  // access time
  putLe16(item, 0x14);
  putLe16(item, 0);  // no localized name
  item.insert(item.end(), longName.begin(), longName.end());
  putLe16(item, 0);
  // The block's offset goes last, where extensionLongName looks for it.
  putLe16(item, blockOffset);
  return item;
}

}  // namespace

std::string pathFromIdList(ByteView idList, unsigned ansiCodePage) {
  std::string path;
  std::size_t pos = 0;
  for (std::size_t count = 0; count < kMaxItems; ++count) {
    const auto size = idList.u16(pos);
    if (!size) return {};
    // A bare drive "C:" becomes "C:\" so that it names the root folder rather than the drive's
    // current folder.
    if (*size == 0) return path.size() == 2 ? path + "\\" : path;
    const auto item = idList.sub(pos, *size);
    const auto type = item ? item->u8(2) : std::nullopt;
    if (!type) return {};
    if (*type == kRootFolder && path.empty()) {
      const auto guid = item->sub(4, kMyComputer.size());
      // The root item is accepted only as the first item, and only with the My Computer GUID at
      // offset 4.
      if (!guid || !std::equal(kMyComputer.begin(), kMyComputer.end(), guid->bytes().begin())) return {};
    } else if (isKind(*type, 0x20) && path.empty()) {
      const auto name = item->cString(3);
      if (!name || name->size() < 2 || (*name)[1] != ':' || !std::isalpha(static_cast<unsigned char>((*name)[0])))
        return {};
      // The volume item's text at offset 3 looks like "c:\". Only the letter and the colon are
      // kept, with the letter upper-cased.
      path = name->substr(0, 2);
      path[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    } else if (isKind(*type, 0x30) && !path.empty()) {
      const auto name = fileEntryName(*item, *type, ansiCodePage);
      if (!name || !isPlainName(*name)) return {};
      path += '\\';
      path += *name;
    } else {
      return {};
    }
    pos += *size;
  }
  // More than kMaxItems items without a terminator also yield "".
  return {};
}

std::vector<std::uint8_t> idListForPath(const WinPath& path, unsigned ansiCodePage) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> root = {kRootFolder, 0x50};
  root.insert(root.end(), kMyComputer.begin(), kMyComputer.end());
  appendItem(out, root);

  std::vector<std::uint8_t> volume = {0x2F, static_cast<std::uint8_t>(path.drive()), ':', '\\'};
  volume.resize(kVolumeItemSize - 2, 0);
  appendItem(out, volume);

  const auto& names = path.names();
  for (std::size_t i = 0; i < names.size(); ++i)
    appendItem(out, fileEntry(names[i], i + 1 < names.size(), ansiCodePage));
  putLe16(out, 0);
  return out;
}

}  // namespace kv::platform
