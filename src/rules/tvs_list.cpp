/*
 * Keeps a list's entries as plain strings, with a case-folded hash index that each change marks
 * stale and the next IndexOf rebuilds. A file list loads in a fixed order: ClearAll, read the
 * file, split its lines into ordinary entries and "{undo}" entries, then call the class's
 * AfterLoad. Collapsing, key/product splitting and product removal all work on the stored lines.
 */
#include "rules/tvs_list.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "rules/ansi_case.h"
#include "rules/list_file.h"

namespace kv::rules {
namespace {

constexpr std::string_view kUndoPrefix = "{undo}";

std::string foldedCopy(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = foldAnsiCase(c);
  return folded;
}

bool startsWithSeparator(std::string_view entry) {
  return !entry.empty() && (entry.front() == '.' || entry.front() == '/');
}

// The walk shared by entries and undo entries.
std::vector<std::string> collapseLeadingSeparators(const std::vector<std::string>& entries) {
  std::vector<std::string> collapsed;
  collapsed.reserve(entries.size());
  for (const auto& entry : entries) {
    if (!startsWithSeparator(entry)) {
      collapsed.push_back(entry);
      continue;
    }
    // Every entry led by "." or "/" loses that character, and it is dropped only when the rest
    // equals, case-sensitively, the last kept entry: ["a.com", ".a.com", "/b"] gives ["a.com",
    // "b"].
    std::string bare = entry.substr(1);
    if (collapsed.empty() || collapsed.back() != bare) collapsed.push_back(std::move(bare));
  }
  return collapsed;
}

}  // namespace

std::optional<std::size_t> TTVSList::IndexOf(std::string_view text) const {
  if (!indexValid_) {
    index_.clear();
    // try_emplace keeps the first index when several entries fold to the same text, which is why
    // IndexOf returns the first match.
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.try_emplace(foldedCopy(entries_[i]), i);
    indexValid_ = true;
  }
  const auto it = index_.find(foldedCopy(text));
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

std::string TTVSList::GetEntryKey(std::size_t index) const { return textBeforeEquals(entries_.at(index)); }
std::string TTVSList::GetEntryProduct(std::size_t index) const { return textAfterEquals(entries_.at(index)); }

void TTVSList::Add(std::string text) {
  entries_.push_back(std::move(text));
  indexValid_ = false;
}

void TTVSList::Delete(std::size_t index) {
  if (index >= entries_.size()) throw std::out_of_range("list entry " + std::to_string(index) + " does not exist");
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  indexValid_ = false;
}

void TTVSList::Clear() { ReplaceEntries({}); }

void TTVSList::Sort() {
  // Stable, so entries that are equal without regard to case keep their relative order.
  std::stable_sort(entries_.begin(), entries_.end(), lessAnsiNoCase);
  indexValid_ = false;
}

void TTVSList::ReplaceEntries(std::vector<std::string> entries) {
  entries_ = std::move(entries);
  indexValid_ = false;
}

void TTVSFileList::ClearAll() {
  Clear();
  FUndoList.clear();
}

void TTVSFileList::LoadFromFile(const std::filesystem::path& path) {
  // ClearAll is virtual, so a subclass's set-apart lists are also emptied before the new lines
  // come in.
  ClearAll();
  std::vector<std::string> lines;
  ReadListFile(path, lines);
  // Walking backwards leaves the undo entries in the reverse of the file's
  // order, which is the order immunization takes them away in.
  std::vector<std::string> kept;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    // The "{undo}" prefix is matched case-sensitively and stripped from the stored undo entry.
    if (it->starts_with(kUndoPrefix)) {
      FUndoList.push_back(it->substr(kUndoPrefix.size()));
    } else {
      kept.push_back(std::move(*it));
    }
  }
  // kept was also filled backwards, so reversing it restores the file's order for the ordinary
  // entries.
  std::reverse(kept.begin(), kept.end());
  ReplaceEntries(std::move(kept));
  AfterLoad();
}

void TTVSFileList::CollapseEntries() { ReplaceEntries(collapseLeadingSeparators(Entries())); }

void TTVSFileList::CollapseUndoEntries() { FUndoList = collapseLeadingSeparators(FUndoList); }

// find gives npos for a line without "=", and substr(0, npos) then takes the whole line.
std::string textBeforeEquals(std::string_view line) { return std::string(line.substr(0, line.find('='))); }

std::string textAfterEquals(std::string_view line) {
  const auto eq = line.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(line.substr(eq + 1));
}

void RemoveEntriesOfProducts(TTVSList& list, const std::vector<std::string>& products) {
  const std::set<std::string, AnsiNoCaseLess> listed(products.begin(), products.end());
  // Walking from the end means each Delete shifts only entries already visited. GetEntryProduct is
  // virtual, so the reversed URL list is compared by its products too.
  for (std::size_t i = list.Count(); i-- > 0;) {
    if (listed.contains(list.GetEntryProduct(i))) list.Delete(i);
  }
}

}  // namespace kv::rules
