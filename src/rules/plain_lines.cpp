/*
 * Reads the plain-text auxiliary lists from disk into lines and parses the search-page list from
 * them.
 */
#include "rules/plain_lines.h"

#include <system_error>

#include "rules/rule_error.h"
#include "rules/rule_file_container.h"
#include "rules/text_lines.h"

namespace kv::rules {

bool ReadPlainLines(const std::filesystem::path& path, std::vector<std::string>& lines) {
  std::error_code ec;
  // An error while checking whether the file exists also reports false, the same as a missing
  // file.
  if (!std::filesystem::exists(path, ec)) return false;
  const auto bytes = readRuleFileBytes(path);
  if (!bytes) throw RuleError("cannot read list file " + path.string(), path.string());
  lines = splitTextLines(*bytes);
  return true;
}

std::vector<SearchPage> parseSearchPages(const std::vector<std::string>& lines) {
  std::vector<SearchPage> pages;
  for (const auto& line : lines) {
    const auto eq = line.find('=');
    // The line is split at the first '=' only, so the address may itself contain '='.
    if (eq != std::string::npos) pages.push_back({line.substr(0, eq), line.substr(eq + 1)});
  }
  return pages;
}

}  // namespace kv::rules
