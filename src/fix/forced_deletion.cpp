#include "fix/forced_deletion.h"

#include <exception>

#include "platform/file_ops.h"
#include "platform/restart_operations.h"
#include "platform/text_codec.h"
#include "platform/win_path.h"

namespace kv::fix {
namespace {

constexpr std::string_view kOldSuffix = "_old";

bool endsWithOld(std::string_view path) {
  return path.size() >= kOldSuffix.size() &&
         platform::equalsNoCase(path.substr(path.size() - kOldSuffix.size()), kOldSuffix);
}

DeletionOutcome finished(DeletionOutcome outcome, DeletionResult result) {
  outcome.result = result;
  return outcome;
}

// Windows' own list of work for its next start. Older ways (a RunOnce
// command line, "command.com /c del", the "rename" section of wininit.ini
// that only Windows 9x read) would leave a command in the target, or do
// nothing on any Windows this program cleans.
DeletionOutcome scheduled(const RemovalTarget& removal, DeletionOutcome outcome, const std::string& path) {
  try {
    platform::scheduleDeleteAtRestart(removal.target.registry(), path);
    removal.target.registry().flush();
  } catch (const std::exception& e) {
    outcome.failures.push_back(
        {"schedule the deletion at restart of", path, std::make_error_code(std::errc::io_error), e.what()});
    return finished(std::move(outcome), DeletionResult::Failed);
  }
  outcome.scheduledPath = path;
  return finished(std::move(outcome), DeletionResult::ScheduledAtRestart);
}

}  // namespace

DeletionOutcome DeleteFileForced(const RemovalTarget& removal, std::string_view path) {
  const platform::FileOps files(removal.target.drives());
  DeletionOutcome outcome;
  if (files.state(path) == platform::PathState::Missing) return finished(std::move(outcome), DeletionResult::Deleted);
  if (removal.tools && removal.tools->MyDeleteFile(path).value_or(false) &&
      files.state(path) == platform::PathState::Missing)
    return finished(std::move(outcome), DeletionResult::Deleted);

  // Also where the component failed: its answer carries no reason.
  const auto deleted = files.deleteFile(path);
  if (deleted) return finished(std::move(outcome), DeletionResult::Deleted);
  outcome.failures.push_back(deleted.error());
  // A folder is not renamed away under the name of a file.
  const auto win = platform::WinPath::parse(path);
  if (!win || !win->stream().empty() || deleted.error().code == std::errc::is_a_directory ||
      files.state(path) != platform::PathState::Exists)
    return finished(std::move(outcome), DeletionResult::Failed);

  std::string left = win->str();
  if (!endsWithOld(left)) {
    const std::string renamed = left + std::string(kOldSuffix);
    if (const auto moved = files.move(left, renamed); !moved) {
      outcome.failures.push_back(moved.error());
    } else if (const auto removed = files.deleteFile(renamed); removed) {
      return finished(std::move(outcome), DeletionResult::Deleted);
    } else {
      outcome.failures.push_back(removed.error());
      left = renamed;
    }
  }
  return scheduled(removal, std::move(outcome), left);
}

}  // namespace kv::fix
