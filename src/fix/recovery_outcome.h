// What a restore or a purge of one backup did: done, or why not and where.
#pragma once

#include <string>
#include <vector>

namespace kv::fix {

struct RecoveryOutcome {
  std::string failure;  // empty when everything was done
  // What the user should know although nothing failed: files of the
  // target kept aside so that the restore would not overwrite them.
  std::vector<std::string> notes;
  bool ok() const { return failure.empty(); }
};

// One failure text from several ("; " between them), at most `shown` of
// them and a count of the rest.
std::string JoinFailures(const std::vector<std::string>& failures, std::size_t shown = 5);

}  // namespace kv::fix
