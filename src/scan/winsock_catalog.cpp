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
constexpr std::size_t kProtocolNameAt = kPathBytes + 116;
constexpr std::size_t kProtocolNameBytes = 256 * 2;

std::string ansiUntilNul(std::span<const std::uint8_t> bytes, unsigned ansiCodePage) {
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  return platform::ansiToUtf8(std::string(bytes.begin(), end), ansiCodePage);
}

}  // namespace

std::optional<WinsockProvider> parsePackedCatalogItem(std::span<const std::uint8_t> item, unsigned ansiCodePage) {
  if (item.size() < kProtocolNameAt + 2) return std::nullopt;
  WinsockProvider out;
  out.libraryPath = ansiUntilNul(item.first(kPathBytes), ansiCodePage);
  const auto name = item.subspan(kProtocolNameAt, std::min(kProtocolNameBytes, item.size() - kProtocolNameAt));
  std::size_t length = 0;
  while (length + 1 < name.size() && (name[length] != 0 || name[length + 1] != 0)) length += 2;
  out.name = platform::utf16LeBytesToUtf8(name.data(), length);
  return out;
}

std::vector<WinsockProvider> readWinsockCatalog(const platform::Registry& registry, const RegistryLocation& parameters,
                                                unsigned ansiCodePage) {
  std::vector<WinsockProvider> out;
  RegistryKeyCache keys(registry);
  const auto each = [&](std::string_view catalog, auto read) {
    const std::string entries = joinKey(parameters.keyPath, catalog);
    const auto* subkeys = keys.subkeys(parameters.root, parameters.view, entries);
    if (!subkeys) return;
    for (const std::string& entry : *subkeys) {
      const auto* values = keys.values(parameters.root, parameters.view, joinKey(entries, entry));
      if (values) read(*values);
    }
  };
  each("Protocol_Catalog9\\Catalog_Entries", [&](const std::vector<platform::RegValue>& values) {
    if (const auto* item = findValue(values, "PackedCatalogItem"))
      if (auto provider = parsePackedCatalogItem(item->data, ansiCodePage)) out.push_back(std::move(*provider));
  });
  each("NameSpace_Catalog5\\Catalog_Entries", [&](const std::vector<platform::RegValue>& values) {
    const auto* name = findValue(values, "DisplayString");
    const auto* path = findValue(values, "LibraryPath");
    WinsockProvider provider{name ? stringData(*name).value_or("") : "", path ? stringData(*path).value_or("") : ""};
    if (!provider.name.empty() || !provider.libraryPath.empty()) out.push_back(std::move(provider));
  });
  return out;
}

}  // namespace kv::scan
