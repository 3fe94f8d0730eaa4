// The auxiliary lists kept as plain text in "Includes" (no cipher):
// "Revision.tvs", "Logs.uts", "Searchpages.tvs".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kv::rules {

// False, with `lines` untouched, when the file does not exist; a file that
// exists but cannot be read (or is beyond the size limit of rule files)
// throws std::runtime_error naming it.
bool ReadPlainLines(const std::filesystem::path& path, std::vector<std::string>& lines);

struct SearchPage {
  std::string name;
  std::string address;
};

// Lines "name=address" of "Searchpages.tvs"; lines without "=" are skipped.
std::vector<SearchPage> parseSearchPages(const std::vector<std::string>& lines);

}  // namespace kv::rules
