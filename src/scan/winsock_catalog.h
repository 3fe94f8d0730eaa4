// The target's Winsock catalogue as stored in its SYSTEM hive: the transport
// providers (the packed catalogue items) and the name-space providers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "scan/registry_locations.h"

namespace kv::scan {

inline constexpr std::string_view kWinsockKey = "SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters";

struct WinsockProvider {
  std::string name;
  std::string libraryPath;  // as stored, variables unexpanded
  // The provider's GUID in registry form ("{E70F1AA0-...}"); empty when the
  // entry holds none.
  std::string providerId;
  bool nameSpace = false;  // a name-space provider, else a transport provider
  std::string entryKey;    // the catalogue entry's subkey
  // From the catalogue 64-bit Windows keeps for its 64-bit programs
  // ("Catalog_Entries64"), else from the one of 32-bit programs.
  bool catalog64 = false;
};

// Sixteen bytes of a GUID as Windows stores them, in registry form.
std::string guidText(std::span<const std::uint8_t> bytes);

// A packed catalogue item: the provider file as an ANSI string in
// `ansiCodePage` at the start (at most MAX_PATH bytes), the protocol name as
// UTF-16 in the protocol information after it. nullopt when the item is too
// short for either.
std::optional<WinsockProvider> parsePackedCatalogItem(std::span<const std::uint8_t> item, unsigned ansiCodePage);

// Every transport and name-space provider, of both catalogues of a 64-bit
// Windows, below `parameters` (the
// WinSock2\Parameters key) of a target whose ANSI code page is
// `ansiCodePage`; entries that cannot be read are left out.
std::vector<WinsockProvider> readWinsockCatalog(const platform::Registry& registry, const RegistryLocation& parameters,
                                                unsigned ansiCodePage);

}  // namespace kv::scan
