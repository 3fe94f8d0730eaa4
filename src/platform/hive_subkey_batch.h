// Adding many subkeys to one key straight in the bytes of a hive file.
//
// hivex copies a key's whole subkey list for every key it adds, never uses
// the old list's cell again and compares the new name with every sibling:
// thousands of keys under one parent take minutes and make the hive hundreds
// of megabytes. Here the new keys and one new list of all the parent's
// subkeys go into one new bin at the end of the hive, the old list cells are
// freed, and the parent, its security cell and the base block are updated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_time.h"

namespace kv::platform {

// Adds the keys `names` (UTF-8) below the key whose cell starts at file
// offset `parent` (what hivex calls the node) of the hive file `hive`, empty
// and with the parent's security. Names the parent already has (compared as
// Windows does, upcased) and repeats are passed over. Returns how many keys
// were added. Throws RegistryError naming the damaged cell, with `hive` left
// as it was, when a cell it reads lies outside the hive or is not what the
// parent points to, and for a name Windows would refuse.
std::size_t addSubkeysToImage(std::vector<std::uint8_t>& hive, std::size_t parent,
                              const std::vector<std::string>& names, FileTime now);

}  // namespace kv::platform
