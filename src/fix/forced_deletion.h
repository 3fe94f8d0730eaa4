// Deleting a file that resists: the tools component or a plain deletion
// first, then a rename to "<name>_old" and deletion of that, and at last the
// target's own restart list, so that Windows deletes it at its next start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fix/removal_target.h"
#include "platform/file_error.h"

namespace kv::fix {

enum class DeletionResult { Deleted, ScheduledAtRestart, Failed };

struct DeletionOutcome {
  DeletionResult result = DeletionResult::Failed;
  // Each step that failed on the way, in order; at least one when Failed.
  std::vector<platform::FileError> failures;
  // The name the restart list holds (the file or its "_old" rename).
  std::string scheduledPath;

  bool done() const { return result != DeletionResult::Failed; }
};

// `path` is a Windows path; "file:stream" deletes only that stream (a
// stream is neither renamed nor scheduled). A file already gone counts as
// deleted; a path on an unmapped drive fails.
DeletionOutcome DeleteFileForced(const RemovalTarget& removal, std::string_view path);

}  // namespace kv::fix
