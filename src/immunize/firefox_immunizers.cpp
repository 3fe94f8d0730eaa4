/*
 * Implements the Mozilla-family permission immunizers behind four type-specific classes. The
 * constructor picks one permission store per profile: the SQLite store or the older text file.
 * Check, Immunize and Undo each run the base class step and then Run, which hands off to RunText
 * or RunSqlite by the store's file name. Both paths count each host from ItemNames as protected or
 * unprotected for this immunizer's type word and write their changes after the loop. When that
 * write fails, the counts just made are turned back.
 */
#include "immunize/firefox_immunizers.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "immunize/permission_database.h"
#include "immunize/permission_lines.h"

namespace kv::immunize {

namespace {

// Suffix that Run uses to tell the SQLite store from the text file; the constructor builds both
// kinds of path from the profile folder.
constexpr std::string_view kSqliteStore = "permissions.sqlite";

bool endsWithSqliteStore(std::string_view path) {
  // Case-sensitive suffix test on the chosen path.
  return path.size() >= kSqliteStore.size() && path.substr(path.size() - kSqliteStore.size()) == kSqliteStore;
}

}  // namespace

TFirefoxHostsImmunizerBase::TFirefoxHostsImmunizerBase(const platform::WindowsTarget& target,
                                                       TRequiredData required, const char* typeWord,
                                                       const char* detailLabel)
    : TCustomImmunizer(required),
      target_(target),
      files_(target.drives()),
      manager_(target, browsers::MozillaFamilySet),
      typeWord_(typeWord),
      detailLabel_(detailLabel) {
  // A profile with a store in use, or one new enough to make one, works on
  // the SQLite store; older profiles on the text one.
  for (const auto& profile : manager_.FProfiles()) {
    const std::string folder = profile.ProfileLocation;
    const std::string sqlite = folder + std::string(kSqliteStore);
    const auto info = files_.info(sqlite);
    // The SQLite store is chosen when it exists with some data, or when urlclassifierkey3.txt is
    // present; otherwise hostperm.1 is used. An empty permissions.sqlite on its own still selects
    // the text file.
    if ((info && info.value().size > 0) || files_.state(folder + "urlclassifierkey3.txt") == platform::PathState::Exists)
      permissionFiles_.push_back(sqlite);
    else
      permissionFiles_.push_back(folder + "hostperm.1");
  }
}

std::string TFirefoxHostsImmunizerBase::GetTargetName(int index) const {
  // at() throws for an index outside the profile list; targets follow FProfiles order, the same
  // order as permissionFiles_.
  return manager_.FProfiles().at(index).BrowserCaption(true);
}

std::string TFirefoxHostsImmunizerBase::GetTargetDetails(int index) const {
  return manager_.FProfiles().at(index).ProfileName + " (" + detailLabel_ + ")";
}

void TFirefoxHostsImmunizerBase::Check(int target, ImmunizeCounts& counts) {
  TCustomImmunizer::Check(target, counts);
  Run(target, ImmunizeAction::check, counts);
}

void TFirefoxHostsImmunizerBase::Immunize(int target, ImmunizeCounts& counts) {
  TCustomImmunizer::Immunize(target, counts);
  Run(target, ImmunizeAction::immunize, counts);
}

void TFirefoxHostsImmunizerBase::Undo(int target, ImmunizeCounts& counts) {
  TCustomImmunizer::Undo(target, counts);
  Run(target, ImmunizeAction::undo, counts);
}

void TFirefoxHostsImmunizerBase::Run(int target, ImmunizeAction action, ImmunizeCounts& counts) {
  // Cleared on every action, so the list only ever holds what the latest check found unprotected.
  FUnprotectedItems.clear();
  if (endsWithSqliteStore(permissionFiles_.at(target))) RunSqlite(target, action, counts);
  else RunText(target, action, counts);
}

void TFirefoxHostsImmunizerBase::RunText(int target, ImmunizeAction action, ImmunizeCounts& counts) {
  const std::string& path = permissionFiles_.at(target);
  const auto bytes = files_.readFile(path);
  if (!bytes) {
    // A missing file is not noted as a failure. Check and undo stop there, and only immunize goes
    // on with an empty line list, which creates the store.
    const bool missing = bytes.error().code == std::errc::no_such_file_or_directory;
    if (!missing) NoteFailure(bytes.error().message());
    // Only immunizing starts a store that is not there.
    if (!missing || action != ImmunizeAction::immunize) {
      // With nothing read, undo reports every item unprotected, while check keeps the counts the
      // base step set.
      if (action == ImmunizeAction::undo) {
        counts.protectedCount = 0;
        counts.unprotectedCount = counts.total;
      }
      return;
    }
  }
  PermissionLines lines(bytes ? std::string_view(reinterpret_cast<const char*>(bytes.value().data()),
                                                 bytes.value().size())
                              : std::string_view());
  const auto items = ItemNames();
  const int count = static_cast<int>(items.size());
  bool changed = false;
  std::vector<std::string> missing;
  unsigned undone = 0;
  // Walks items backwards but inserts each missing host at the front, so missing ends up in
  // ItemNames order; progress still runs upward from 0.
  for (int i = count - 1; i >= 0; --i) {
    DoProgress(target, count - 1 - i, count);
    const std::string& host = items[i];
    // Only this immunizer's own type of line is touched: a user's allow
    // line of another type stays.
    changed = lines.Delete(permissionLine(typeWord_, kPermissionAllow, host)) || changed;
    if (action == ImmunizeAction::undo) {
      // undone counts only deny lines actually removed, so a failed write turns back exactly that
      // many counts.
      if (lines.Delete(permissionLine(typeWord_, kPermissionDeny, host))) ++undone, changed = true;
      countUnprotected(counts);
    } else if (lines.Contains(permissionLine(typeWord_, kPermissionDeny, host))) {
      countProtected(counts);
    } else {
      missing.insert(missing.begin(), host);
    }
  }
  // Deny lines of withdrawn hosts are dropped whatever the action.
  for (const auto& host : UndoItemNames())
    changed = lines.Delete(permissionLine(typeWord_, kPermissionDeny, host)) || changed;
  if (action == ImmunizeAction::check) FUnprotectedItems = missing;
  if (action == ImmunizeAction::immunize) {
    for (const auto& host : missing) {
      lines.Append(permissionLine(typeWord_, kPermissionDeny, host));
      countProtected(counts);
    }
    // Immunize always writes the file, even when no host was missing.
    changed = true;
  }
  if (!changed) return;
  // replaceFile gets the whole rebuilt text. On failure, hosts just counted protected by immunize,
  // or unprotected by undo, are counted the other way.
  if (const auto written = files_.replaceFile(path, lines.Text()); !written) {
    NoteFailure(written.error().message());
    if (action == ImmunizeAction::immunize)
      for (std::size_t i = 0; i < missing.size(); ++i) countUnprotected(counts);
    if (action == ImmunizeAction::undo)
      for (unsigned i = 0; i < undone; ++i) countProtected(counts);
  }
}

void TFirefoxHostsImmunizerBase::RunSqlite(int target, ImmunizeAction action, ImmunizeCounts& counts) {
  const std::string& path = permissionFiles_.at(target);
  // The SQLite store is opened through a host path, so it must already exist; unlike the text
  // file, it is never created here.
  const auto hostPath = target_.drives().existingHostPath(path);
  std::optional<PermissionDatabase> database;
  try {
    if (!hostPath) throw std::runtime_error("permission store " + path + " is missing");
    database.emplace(*hostPath);
  } catch (const std::exception& e) {
    NoteFailure(e.what());
    // Without a database, every item is reported unprotected, whatever the action.
    counts.protectedCount = 0;
    counts.unprotectedCount = counts.total;
    return;
  }
  std::vector<PermissionRow> rows;
  try {
    rows = database->Rows(typeWord_);
  } catch (const std::exception& e) {
    // A failed row read leaves rows empty and goes on, so every host is then treated as not
    // denied.
    NoteFailure(e.what());
  }
  // Hosts compare as SQLite compares them: exactly.
  std::unordered_map<std::string, PermissionRow> allowRows;
  std::unordered_set<std::string> denied;
  for (const auto& row : rows) {
    // Any row that is not a deny goes into allowRows by host; when several rows share a host,
    // emplace keeps the first.
    if (row.permission == kPermissionDeny) denied.insert(row.host);
    else allowRows.emplace(row.host, row);
  }
  const auto items = ItemNames();
  const int count = static_cast<int>(items.size());
  std::vector<PermissionChange> queue;
  if (action == ImmunizeAction::check) {
    // Only check queues removal of the deny rows of withdrawn hosts.
    for (const auto& host : UndoItemNames())
      if (denied.contains(host)) queue.push_back({PermissionChange::removeDeny, host});
  }
  unsigned queued = 0;
  for (int i = 0; i < count; ++i) {
    DoProgress(target, i, count);
    const std::string& host = items[i];
    const bool isDenied = denied.contains(host);
    switch (action) {
      case ImmunizeAction::check:
        if (isDenied) countProtected(counts);
        else FUnprotectedItems.push_back(host);
        break;
      case ImmunizeAction::immunize:
        if (!isDenied) {
          const auto allowed = allowRows.find(host);
          // A host with an existing non-deny row has that row turned into a deny by its id;
          // otherwise a new deny row is added.
          queue.push_back(allowed != allowRows.end()
                              ? PermissionChange{PermissionChange::makeDeny, host, allowed->second.id}
                              : PermissionChange{PermissionChange::addDeny, host});
          ++queued;
        }
        // Counted protected before Apply runs; queued records how many counts to turn back if
        // Apply throws.
        countProtected(counts);
        break;
      case ImmunizeAction::undo:
        if (isDenied) {
          queue.push_back({PermissionChange::removeDeny, host});
          ++queued;
        }
        countUnprotected(counts);
        break;
    }
  }
  try {
    // All changes go to the database in one Apply call after the loop, even when the queue is
    // empty.
    database->Apply(typeWord_, queue);
  } catch (const std::exception& e) {
    NoteFailure(e.what());
    // Example: immunize with 3 of 10 hosts queued and Apply failing turns those 3 protected counts
    // into unprotected ones.
    for (unsigned i = 0; i < queued; ++i) {
      if (action == ImmunizeAction::immunize) countUnprotected(counts);
      else countProtected(counts);
    }
  }
}

}  // namespace kv::immunize
