/*
 * Reads the Winsock provider catalogs below a Parameters key. Protocol entries come from each
 * PackedCatalogItem binary blob. Namespace entries come from their DisplayString, LibraryPath and
 * ProviderId values. Both kinds are read from the plain catalog and from the "64" one. Each
 * readable entry becomes a WinsockProvider tagged with its subkey name and its catalog, and any
 * other entry is skipped.
 */
#include "scan/winsock_catalog.h"

#include <algorithm>

#include "platform/text_codec.h"
#include "scan/registry_key_cache.h"
#include "scan/system_rule.h"

namespace kv::scan {
namespace {

// The provider file fills a MAX_PATH buffer; WSAPROTOCOL_INFOW follows, its
// protocol name (WSAPROTOCOL_LEN + 1 wide characters) at offset 116.
constexpr std::size_t kPathBytes = 260;
// 260 + 116 = 376, so the name occupies bytes 376 to 887 when the item is long enough.
constexpr std::size_t kProtocolNameAt = kPathBytes + 116;
constexpr std::size_t kProtocolNameBytes = 256 * 2;
// The provider's GUID after the service and provider flags.
constexpr std::size_t kProviderIdAt = kPathBytes + 20;
constexpr std::size_t kGuidBytes = 16;

// Conversion stops at the first zero byte, or at the end of the buffer if there is none.
std::string ansiUntilNul(std::span<const std::uint8_t> bytes, unsigned ansiCodePage) {
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  return platform::ansiToUtf8(std::string(bytes.begin(), end), ansiCodePage);
}

}  // namespace

// For example, bytes 00 01 … 0F give "{03020100-0504-0706-0809-0A0B0C0D0E0F}". Fewer than 16 bytes
// give "".
std::string guidText(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kGuidBytes) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "{";
  const auto hex = [&](std::size_t at) {
    out += kHex[bytes[at] >> 4];
    out += kHex[bytes[at] & 0xF];
  };
  // Data1, Data2 and Data3 are little-endian numbers, Data4 eight bytes.
  for (const std::size_t at : {3, 2, 1, 0}) hex(at);
  out += '-';
  for (const std::size_t at : {5, 4}) hex(at);
  out += '-';
  for (const std::size_t at : {7, 6}) hex(at);
  out += '-';
  for (const std::size_t at : {8, 9}) hex(at);
  out += '-';
  for (std::size_t at = 10; at < kGuidBytes; ++at) hex(at);
  return out + "}";
}

std::optional<WinsockProvider> parsePackedCatalogItem(std::span<const std::uint8_t> item, unsigned ansiCodePage) {
  // At least one name character must be present: 376 + 2 = 378 bytes. That length also covers the
  // provider GUID at 280 to 295.
  if (item.size() < kProtocolNameAt + 2) return std::nullopt;
  WinsockProvider out;
  out.libraryPath = ansiUntilNul(item.first(kPathBytes), ansiCodePage);
  // The name region is clipped at the item's end and is at most 512 bytes.
  const auto name = item.subspan(kProtocolNameAt, std::min(kProtocolNameBytes, item.size() - kProtocolNameAt));
  std::size_t length = 0;
  while (length + 1 < name.size() && (name[length] != 0 || name[length + 1] != 0)) length += 2;
  out.name = platform::utf16LeBytesToUtf8(name.data(), length);
  out.providerId = guidText(item.subspan(kProviderIdAt, kGuidBytes));
  return out;
}

std::vector<WinsockProvider> readWinsockCatalog(const platform::Registry& registry, const RegistryLocation& parameters,
                                                unsigned ansiCodePage) {
  std::vector<WinsockProvider> out;
  RegistryKeyCache keys(registry);
  // Both catalogs share this reader loop and the one key cache; `read` turns one entry's values
  // into an optional provider.
  const auto each = [&](std::string_view catalog, auto read) {
    for (const bool catalog64 : {false, true}) {
      // For example, this gives "Protocol_Catalog9\Catalog_Entries" and then
      // "Protocol_Catalog9\Catalog_Entries64".
      const std::string entries = joinKey(parameters.keyPath, std::string(catalog) + (catalog64 ? "64" : ""));
      const auto* subkeys = keys.subkeys(parameters.root, parameters.view, entries);
      if (!subkeys) continue;
      for (const std::string& entry : *subkeys) {
        const auto* values = keys.values(parameters.root, parameters.view, joinKey(entries, entry));
        if (!values) continue;
        if (auto provider = read(*values)) {
          provider->entryKey = entry;
          provider->catalog64 = catalog64;
          out.push_back(std::move(*provider));
        }
      }
    }
  };
  each("Protocol_Catalog9\\Catalog_Entries", [&](const std::vector<platform::RegValue>& values) {
    const auto* item = findValue(values, "PackedCatalogItem");
    return item ? parsePackedCatalogItem(item->data, ansiCodePage) : std::nullopt;
  });
  each("NameSpace_Catalog5\\Catalog_Entries", [&](const std::vector<platform::RegValue>& values) {
    const auto* name = findValue(values, "DisplayString");
    const auto* path = findValue(values, "LibraryPath");
    const auto* id = findValue(values, "ProviderId");
    WinsockProvider provider{name ? stringData(*name).value_or("") : "", path ? stringData(*path).value_or("") : "",
                             id ? guidText(id->data) : "", true, {}, false};
    // A missing or non-string value counts as "". An entry with neither a name nor a path is
    // dropped.
    if (provider.name.empty() && provider.libraryPath.empty()) return std::optional<WinsockProvider>();
    return std::optional<WinsockProvider>(std::move(provider));
  });
  return out;
}

}  // namespace kv::scan
