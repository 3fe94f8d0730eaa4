// The checks written into the scanner rather than into rule files: the
// built-in spyware group (29 progress steps), run before the spyware rule
// files, and the built-in usage-track group (3 steps), run before the
// usage-track rule files. Each looks for one known product at fixed keys and
// places; every hit becomes a result through the result recipes.
//
// Keys of the current user are read in every user hive the scan covers.
// Whatever a check would report for removal is kept on the target and away
// from the drive roots: a folder that is a drive root, a link or reached by
// an empty value, a recent-files folder outside the user's AppData and a
// shortcut target off the target's drives give no result.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scan/scan_context.h"

namespace kv::scan {

inline constexpr const char* kSpywareFileset = "Spyware";
inline constexpr const char* kUsageTracksFileset = "Usage Tracks";

// The two folders the spyware group looks in, read from the machine's
// registry: the download accelerator's (with a trailing backslash; empty
// unless its icon file exists) and the web tracker's, as written.
struct BuiltInFolders {
  std::string downloadAccelerator;
  std::string webTracker;
};
BuiltInFolders builtInFolders(const platform::WindowsTarget& target);

// `advance` is called with each check's progress amount, also when the
// check found nothing. Errors other than those the checks ignore leave the
// group as exceptions.
void runBuiltInSpywareGroup(ScanContext& scan, const BuiltInFolders& folders, const std::function<void(int)>& advance);

struct UsageTrackSetup {
  // The program folder: its "Includes\Logs.uts" lists the logs looked for.
  std::filesystem::path programFolder;
  // File dialog history kept by the user ("Excludes\FileExt.tve").
  std::vector<std::string> fileExtensionExclusions;
};
// Each check ignores its own errors.
void runBuiltInUsageTrackGroup(ScanContext& scan, const UsageTrackSetup& setup, const std::function<void(int)>& advance);

}  // namespace kv::scan
