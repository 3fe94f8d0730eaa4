/*
 * Shared bookkeeping for every immunizer. Item lists are cut to one entry per name when they are
 * assigned. The base operations reset the counts, and the subclasses then move one item at a time
 * with countProtected and countUnprotected. Only the first failure reason of an operation is kept.
 * Entries are "name=value" strings, split by entryName and entryValue.
 */
#include "immunize/immunizer.h"

#include <set>

#include "rules/ansi_case.h"

namespace kv::immunize {

namespace {

// The first entry of each name: a name listed twice would be written twice
// and, undone once, still count as protected.
std::vector<std::string> distinctEntries(std::vector<std::string> entries) {
  std::vector<std::string> kept;
  // Names compare without regard to case, so "Ads.com=x" after "ads.com=y" is dropped. Entries
  // with an empty name, such as "" or "=x", are dropped as well.
  std::set<std::string, rules::AnsiNoCaseLess> seen;
  for (auto& entry : entries) {
    std::string name = entryName(entry);
    if (name.empty()) continue;
    // insert reports true only for a name not seen yet, and only then is the whole entry moved
    // into the result.
    if (seen.insert(std::move(name)).second) kept.push_back(std::move(entry));
  }
  return kept;
}

std::vector<std::string> names(const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const auto& entry : entries) out.push_back(entryName(entry));
  return out;
}

}  // namespace

// Every item starts unprotected and the failure is cleared; overriding immunizers call this first
// and then count each protected item they find.
void TCustomImmunizer::Check(int, ImmunizeCounts& counts) {
  ClearFailure();
  counts.total = static_cast<unsigned>(GetItemCount());
  counts.protectedCount = 0;
  counts.unprotectedCount = counts.total;
}

void TCustomImmunizer::Immunize(int target, ImmunizeCounts& counts) { TCustomImmunizer::Check(target, counts); }

void TCustomImmunizer::Undo(int, ImmunizeCounts& counts) {
  ClearFailure();
  counts.total = static_cast<unsigned>(GetItemCount());
  counts.protectedCount = counts.total;
  counts.unprotectedCount = 0;
}

void TCustomImmunizer::AssignItems(std::vector<std::string> items, std::vector<std::string> undoItems) {
  FItems = distinctEntries(std::move(items));
  FUndoItems = distinctEntries(std::move(undoItems));
}

void TCustomImmunizer::DoProgress(int target, int position, int count) const {
  if (OnProgress) OnProgress(target, position, count);
}

void TCustomImmunizer::NoteFailure(std::string reason) {
  // ClearFailure at the start of each base operation resets this, so a later reason never
  // overwrites the first.
  if (failure_.empty()) failure_ = std::move(reason);
}

std::vector<std::string> TCustomImmunizer::ItemNames() const { return names(FItems); }
std::vector<std::string> TCustomImmunizer::UndoItemNames() const { return names(FUndoItems); }

std::string entryName(std::string_view entry) {
  const auto eq = entry.find('=');
  return std::string(eq == std::string_view::npos ? entry : entry.substr(0, eq));
}

std::string entryValue(std::string_view entry) {
  const auto eq = entry.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(entry.substr(eq + 1));
}

void countProtected(ImmunizeCounts& counts) {
  // The guard keeps the unsigned counts from wrapping and keeps protected + unprotected = total.
  // With unprotected at 0, an extra call changes nothing.
  if (counts.unprotectedCount == 0) return;
  --counts.unprotectedCount;
  ++counts.protectedCount;
}

void countUnprotected(ImmunizeCounts& counts) {
  if (counts.protectedCount == 0) return;
  --counts.protectedCount;
  ++counts.unprotectedCount;
}

}  // namespace kv::immunize
