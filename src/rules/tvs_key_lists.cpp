/*
 * Adjusts key lists after loading. Each AfterLoad copies the entries, rewrites them and hands them
 * back through ReplaceEntries, then rewrites the undo list in place the same way. The cookie list
 * loses a leading dot. The domain list moves entries whose key holds an IPv4 address into its own
 * IP lists. The URL black list swaps the two sides of each "=" line, and its key and product
 * getters read them in that swapped order.
 */
#include "rules/tvs_key_lists.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace kv::rules {
namespace {

constexpr char kIPv4Pattern[] = "[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}";

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

const pcre2_code* ipv4Code() {
  // Compiled once on first use; a failure throws, and a later call tries the compile again.
  static const std::unique_ptr<pcre2_code, CodeFree> code = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kIPv4Pattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    if (!compiled) throw std::logic_error("IPv4 pattern does not compile");
    return std::unique_ptr<pcre2_code, CodeFree>(compiled);
  }();
  return code.get();
}

void removeLeadingDots(std::vector<std::string>& entries) {
  for (auto& entry : entries) {
    // Only one dot goes: "..a.com" becomes ".a.com".
    if (entry.starts_with('.')) entry.erase(0, 1);
  }
}

// Moves, last to first, the entries whose key holds an IPv4 address to
// `ipList`, which so receives them in reverse order.
void splitIPEntries(std::vector<std::string>& entries, std::vector<std::string>& ipList) {
  std::vector<std::string> kept;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (containsIPv4Address(textBeforeEquals(*it))) {
      ipList.push_back(std::move(*it));
    } else {
      kept.push_back(std::move(*it));
    }
  }
  // Restores the original order of the kept entries; matching entries are appended after whatever
  // ipList already held.
  std::reverse(kept.begin(), kept.end());
  entries = std::move(kept);
}

std::string reversedKeyLine(const std::string& line) { return textAfterEquals(line) + "=" + textBeforeEquals(line); }

}  // namespace

bool containsIPv4Address(const std::string& key) {
  const std::unique_ptr<pcre2_match_data, MatchDataFree> match(
      pcre2_match_data_create_from_pattern(ipv4Code(), nullptr));
  const int rc =
      pcre2_match(ipv4Code(), reinterpret_cast<PCRE2_SPTR>(key.data()), key.size(), 0, 0, match.get(), nullptr);
  // No match and match errors come back negative and give false.
  return rc > 0;
}

void TTVSCookieList::AfterLoad() {
  std::vector<std::string> entries = Entries();
  removeLeadingDots(entries);
  ReplaceEntries(std::move(entries));
  removeLeadingDots(MutableUndoList());
}

void TTVSDomainList::ClearAll() {
  TTVSHostList::ClearAll();
  FIPList.clear();
  FIPUndoList.clear();
}

void TTVSDomainList::AfterLoad() {
  std::vector<std::string> entries = Entries();
  splitIPEntries(entries, FIPList);
  ReplaceEntries(std::move(entries));
  splitIPEntries(MutableUndoList(), FIPUndoList);
}

// The key is read after the '=' because AfterLoad swapped the sides; at() throws on an index past
// the end.
std::string TTVSURLBlackList::GetEntryKey(std::size_t index) const { return textAfterEquals(Entries().at(index)); }
std::string TTVSURLBlackList::GetEntryProduct(std::size_t index) const { return textBeforeEquals(Entries().at(index)); }

void TTVSURLBlackList::AfterLoad() {
  std::vector<std::string> entries = Entries();
  std::transform(entries.begin(), entries.end(), entries.begin(), reversedKeyLine);
  ReplaceEntries(std::move(entries));
  auto& undo = MutableUndoList();
  std::transform(undo.begin(), undo.end(), undo.begin(), reversedKeyLine);
}

}  // namespace kv::rules
