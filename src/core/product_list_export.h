// The product exclusion page's export: the rows of one tab as a text file.
// The file written is always "<chosen name>.txt", which need not be the file
// the save dialog asked about, so the caller asks before replacing it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kv::core {

// The chosen name with its extension replaced by ".txt".
std::filesystem::path productListFile(const std::filesystem::path& chosen);
// The file to be written exists and is not the one the dialog named (and so
// already asked about).
bool productListReplacesOtherFile(const std::filesystem::path& chosen);
// "// <count> products on list:" and one caption a line, CR LF after each.
std::string productListText(const std::vector<std::string>& captions);
// Writes the list to productListFile(chosen) and returns that path. Throws
// platform::FileWriteError naming the file.
std::filesystem::path writeProductList(const std::filesystem::path& chosen, const std::vector<std::string>& captions);

}  // namespace kv::core
