/*
 * Loads each store's pattern list from the rule files and tests an item's text against a single
 * list line.
 */
#include "browsers/tracking_lists.h"

#include "rules/ansi_case.h"
#include "rules/list_file.h"

namespace kv::browsers {

void TrackingLists::refill(const std::filesystem::path& programFolder) {
  // Clearing first keeps a repeated refill from appending duplicates.
  for (auto& list : lists_) list.clear();
  const auto includes = programFolder / "Includes";
  std::vector<std::string> lines;
  if (rules::ReadListFile(includes / "Cookies.tvs", lines)) {
    for (auto& line : lines) {
      // Empty cookie lines are dropped; lines of the domain files are kept as read, in file order,
      // and shared by four stores.
      if (!line.empty()) lists_[ctCookies].push_back(std::move(line));
    }
  }
  for (const char* file : {"Domains.tvs", "DomainsAlpha.tvs"}) {
    lines.clear();
    if (!rules::ReadListFile(includes / file, lines)) continue;
    for (const auto store : {ctCache, ctBookmarks, ctHistory, ctPages}) {
      lists_[store].insert(lists_[store].end(), lines.begin(), lines.end());
    }
  }
}

std::string_view trackingPattern(std::string_view line) {
  const auto equals = line.find('=');
  return equals == std::string_view::npos ? std::string_view() : line.substr(0, equals);
}

std::string_view trackingProduct(std::string_view line) {
  const auto equals = line.find('=');
  return equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
}

namespace {

std::string folded(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = rules::foldAnsiCase(c);
  return out;
}

}  // namespace

bool matchesTrackingLine(std::string_view text, std::string_view line) {
  const auto pattern = folded(trackingPattern(line));
  if (pattern.empty()) return false;
  const auto name = folded(text);
  // A quick reject before the boundary checks; both sides are case-folded first.
  if (name.find(pattern) == std::string::npos) return false;
  // A host-only cookie of the named host itself ("alpha.test" + "/").
  if (name.starts_with(pattern) && (name.size() == pattern.size() || name[pattern.size()] == '/')) return true;
  for (const char before : {'.', '@', '/'}) {
    // Only the character before the match is checked: "alpha.test" is found in "sub.alpha.test/"
    // as ".alpha.test".
    if (name.find(before + pattern) != std::string::npos) return true;
  }
  return false;
}

}  // namespace kv::browsers
