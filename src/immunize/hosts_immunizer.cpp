#include "immunize/hosts_immunizer.h"

#include <algorithm>
#include <exception>
#include <set>

#include "platform/hosts_lines.h"
#include "rules/ansi_case.h"

namespace kv::immunize {

namespace {

std::string_view sortKey(std::string_view host) {
  if (host.starts_with("www.")) host.remove_prefix(4);
  return host;
}

}  // namespace

std::vector<std::string> hostsBlockLines(const std::vector<std::string>& hosts, const std::string& address) {
  std::vector<std::string> sorted = hosts;
  std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return rules::lessAnsiNoCase(sortKey(a), sortKey(b));
  });
  std::vector<std::string> lines;
  lines.reserve(sorted.size());
  // Each line is the address, a tab and the host.
  for (const auto& host : sorted) lines.push_back(address + "\t" + host);
  return lines;
}

TWindowsHostsImmunizer::TWindowsHostsImmunizer(const platform::WindowsTarget& target,
                                               const ImmunizeSettings& settings)
    : TCustomImmunizer(TRequiredData::rfHosts), settings_(settings), hosts_(target) {
  // hosts_ reports progress without a target, so the lambda adds currentTarget_, which each action
  // sets before using hosts_.
  hosts_.OnProgress = [this](int position, int count) { DoProgress(currentTarget_, position, count); };
}

void TWindowsHostsImmunizer::Recount(int target, ImmunizeCounts& counts) {
  // LastFailure is read before the base Check and noted again after it, so a failure from loading
  // or saving still shows after the recount.
  const std::string failure = LastFailure();
  TCustomImmunizer::Check(target, counts);
  if (!failure.empty()) NoteFailure(failure);
  const auto names = ItemNames();
  const int count = static_cast<int>(names.size());
  for (int i = 0; i < count; ++i) {
    DoProgress(target, i, count);
    if (IsBlocked(names[i])) countProtected(counts);
    else FUnprotectedItems.push_back(names[i]);
  }
}

bool TWindowsHostsImmunizer::IsBlocked(const std::string& host) const {
  // Windows takes a host's first mapping.
  const std::string* address = hosts_.AllHosts().addressOf(host);
  // A host with no mapping counts as unblocked.
  return address && (platform::IsLocalAddress(*address) || *address == settings_.hostsBlockAddress);
}

void TWindowsHostsImmunizer::Check(int target, ImmunizeCounts& counts) {
  currentTarget_ = target;
  FUnprotectedItems.clear();
  ClearFailure();
  try {
    hosts_.Reload();
  } catch (const std::exception& e) {
    NoteFailure(e.what());
  }
  Recount(target, counts);
}

void TWindowsHostsImmunizer::SaveOrReload() {
  try {
    // When the save fails, the file is reloaded so that Recount counts what is on the disk.
    hosts_.Save(true, settings_.createHostsBackups);
  } catch (const std::exception& e) {
    NoteFailure(e.what());
    try {
      hosts_.Reload();
    } catch (const std::exception&) {
      // The failure noted above is what the user needs to see.
    }
  }
}

void TWindowsHostsImmunizer::Immunize(int target, ImmunizeCounts& counts) {
  currentTarget_ = target;
  FUnprotectedItems.clear();
  ClearFailure();
  try {
    hosts_.Reload();
    const auto names = ItemNames();
    const auto undoNames = UndoItemNames();
    // Withdrawn hosts go wherever they are mapped; a listed host that some
    // line sends elsewhere loses that mapping, so that the block's is the
    // one that counts. Lines without such a host stay as the user wrote them.
    const std::set<std::string, rules::AnsiNoCaseLess> listed(names.begin(), names.end());
    const std::set<std::string, rules::AnsiNoCaseLess> withdrawn(undoNames.begin(), undoNames.end());
    std::vector<platform::HostEntry> dropped;
    for (const auto& entry : hosts_.AllHosts()) {
      // A listed host is dropped only where it maps to some other address; its local or
      // block-address lines stay. Withdrawn hosts are dropped wherever they are mapped.
      const bool redirect = listed.contains(entry.host) && !platform::IsLocalAddress(entry.address) &&
                            entry.address != settings_.hostsBlockAddress;
      if (redirect || withdrawn.contains(entry.host)) dropped.push_back(entry);
    }
    // Lines are removed after the walk over AllHosts, not during it.
    for (const auto& entry : dropped) hosts_.RemoveHostAt(entry.host, entry.address);
    // Adds the block's lines, sorted by hostsBlockLines, once the conflicting lines are gone.
    hosts_.InsertEntries(hostsBlockLines(names, settings_.hostsBlockAddress));
    SaveOrReload();
  } catch (const std::exception& e) {
    NoteFailure(e.what());
  }
  Recount(target, counts);
}

void TWindowsHostsImmunizer::Undo(int target, ImmunizeCounts& counts) {
  currentTarget_ = target;
  FUnprotectedItems.clear();
  ClearFailure();
  try {
    hosts_.Reload();
    hosts_.ClearBlock();
    SaveOrReload();
  } catch (const std::exception& e) {
    NoteFailure(e.what());
  }
  Recount(target, counts);
}

}  // namespace kv::immunize
