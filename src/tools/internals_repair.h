// Repairs of what the internals check found: an entry given a new path or
// deleted, backed up into the recovery store before it changes. A change
// that does not go through leaves the entry as it was and says why.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/windows_target.h"
#include "tools/internals_check.h"
#include "tools/registry_edit.h"

namespace kv::tools {

enum class InternalsChoice { Ignore, NewPath, Delete };

struct InternalsDecision {
  InternalsChoice choice = InternalsChoice::Ignore;
  std::string newPath;  // NewPath: the file (help files: the folder)
};

class InternalsRepair {
 public:
  // `createBackups`: whether each change is backed up first; a backup that
  // cannot be written then stops that change.
  InternalsRepair(platform::WindowsTarget& target, ToolBackups backups, bool createBackups)
      : target_(target), backups_(std::move(backups)), createBackups_(createBackups) {}

  // Applies one decision; Ignore changes nothing and is done.
  ToolChange Apply(const TSysInternalsSet& entry, const InternalsDecision& decision);

 private:
  ToolChange applyToShortcut(const TSysInternalsSet& entry, const InternalsDecision& decision);
  ToolChange applyToRegistry(const TSysInternalsSet& entry, const InternalsDecision& decision);

  platform::WindowsTarget& target_;
  ToolBackups backups_;
  bool createBackups_;
};

// A repair run over the checked entries, in list order: `decide` gives the
// choice for each (the repair dialog). Returns the entries that stay in the
// list: those whose change failed, each with its `failure`. Throws
// InternalsBusy while a check or another repair runs on `check`.
std::vector<TSysInternalsSet> RepairInternals(TSysInternals& check, InternalsRepair& repair,
                                              const std::vector<TSysInternalsSet>& entries,
                                              const std::function<InternalsDecision(const TSysInternalsSet&)>& decide);

}  // namespace kv::tools
