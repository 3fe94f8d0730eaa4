// A registry text file for the import benchmark: many keys, each with the
// value types an export holds most (strings, a DWORD and binary data).
#pragma once

#include <cstddef>
#include <filesystem>

namespace kv::bench {

struct RegFileShape {
  int keys = 3000;          // "...\Vendor<k/keysPerVendor>\Product<k>\Settings"
  int keysPerVendor = 100;
  int binaryBytes = 64;     // the size of each key's "Blob" value
};

constexpr std::size_t kValuesPerRegKey = 4;  // "Name", "InstallPath", "Version", "Blob"

// The keys an import of the file adds below the hive's root: every listed
// key and every parent of it up to "Software".
std::size_t regFileKeysCreated(const RegFileShape& shape);

// Writes the file as "Windows Registry Editor Version 5.00" text in UTF-16LE
// with a byte-order mark, its keys under HKEY_LOCAL_MACHINE\HIVE (a bare
// hive's root) and its binary values wrapped at 80 columns as an export is.
void writeRegFile(const std::filesystem::path& file, const RegFileShape& shape);

}  // namespace kv::bench
