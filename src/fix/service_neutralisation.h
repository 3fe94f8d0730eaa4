// Neutralising a threat service on the target: its key is backed up as a
// .reg file first, then the service is kept from starting by editing that
// key, and the actions the service list named are carried out on its file.
// Nothing runs on an offline installation, so stopping or ending it is never
// needed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fix/removal_target.h"
#include "scan/service_actions.h"

namespace kv::fix {

struct ServiceStep {
  std::string action;  // "backup", "deactivate", "manual", "stop", "terminate", "renamefile", "deletefile"
  bool done = false;
  std::string detail;  // what was done, or why not
};

struct ServiceNeutralisation {
  std::vector<ServiceStep> steps;  // in the order they ran; "backup" first
  // The "WarningServices" message with the service's display name and key
  // name, for the caller to show; empty when the backup failed.
  std::string warning;

  bool backedUp() const { return !steps.empty() && steps.front().action == "backup" && steps.front().done; }
  bool complete() const;
};

// `keyName` names the key below the Services key of the control set in use;
// `backupFile` (a host file, created or replaced) receives its export with
// every subkey in the UTF-16 "Windows Registry Editor Version 5.00" form.
// When that fails nothing is changed. Then Start becomes 3 with "manual",
// else 4, and ErrorControl 0; only changed values are written, in their
// stored number type, and the hive is committed.
ServiceNeutralisation NeutraliseService(const RemovalTarget& removal, std::string_view keyName,
                                        const scan::ServiceActions& actions, const std::filesystem::path& backupFile);

}  // namespace kv::fix
