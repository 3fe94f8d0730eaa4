// The built-in usage-track group: the file dialogs' history, an office
// suite's recent files and the logs "Includes\Logs.uts" lists.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/file_ops.h"
#include "platform/text_codec.h"
#include "rules/text_lines.h"
#include "scan/builtin_checks.h"
#include "scan/builtin_places.h"
#include "scan/result_recipes.h"

namespace kv::scan {
namespace {

constexpr const char* kOpenSaveMru = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU";
// Lines shorter than this are skipped, as are comment lines.
constexpr std::size_t kShortestLogLine = 4;

// Every usage-track result carries its fileset and the given product name.
ResultSource trackSource(const char* product) { return {kUsageTracksFileset, {}, product}; }

void fileDialogHistory(ScanContext& scan, const UsageTrackSetup& setup) {
  const platform::Registry& registry = scan.target.registry();
  for (const RegistryLocation& at : userKeyPlaces(scan, kOpenSaveMru)) {
    // total sums each non-excluded extension list's value count minus one: lists of 5 and 3 values
    // give 4 + 2 = 6 files. An empty list contributes -1, so the sum may fall to zero or below,
    // which gives no result.
    long total = 0;
    for (const std::string& extension : registry.subkeys(at.root, at.keyPath, at.view)) {
      // Exclusions match extension subkey names without regard to case.
      const bool kept = std::any_of(setup.fileExtensionExclusions.begin(), setup.fileExtensionExclusions.end(),
                                    [&](const std::string& e) { return platform::equalsNoCase(e, extension); });
      // One value of each list is its order, not a file.
      if (!kept) total += static_cast<long>(registry.values(at.root, at.keyPath + "\\" + extension, at.view).size()) - 1;
    }
    if (total <= 0) continue;
    const std::string count = std::to_string(total) + " files";
    addRegistryResult(scan, trackSource("Common Dialogs"),
                      {.usageTag = "History", .root = at.root, .keyPath = at.keyPath, .valueName = "",
                       .fixType = ftRegistryKey, .mainType = mtUsageTracking, .countText = count});
  }
}

void officeRecentFiles(ScanContext& scan) {
  const platform::FileOps files(scan.target.drives());
  for (const RegistryLocation& at : userKeyPlaces(scan, "\\Software\\Microsoft\\Office\\9.0\\Common\\General")) {
    const std::string recent = userText(scan, at, "RecentFiles");
    if (recent.empty()) continue;
    // The hive part of keyPath, e.g. "\\U1" from "\\U1\\Software\\...", lets the same user's Shell
    // Folders key be read.
    const std::string hive = at.keyPath.substr(0, at.keyPath.find('\\', 1));
    const RegistryLocation shellFolders{at.root, hive + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                        at.view};
    const std::string appData = userText(scan, shellFolders, "AppData");
    if (appData.empty()) continue;
    // A value that climbs out of the user's AppData names nothing to clean.
    const auto inside = insideFolder(appData + "\\Microsoft\\Office\\" + recent, appData);
    if (!inside) continue;
    const auto folder = removableFolder(scan.target.drives(), *inside);
    if (!folder) continue;
    const auto entries = files.list(*folder);
    if (!entries) continue;
    // Entries whose names start with a dot are not counted. A folder with nothing else gives no
    // result.
    const auto count = std::count_if(entries.value().begin(), entries.value().end(),
                                     [](const platform::FolderEntry& e) { return !e.name.starts_with("."); });
    if (count == 0) continue;
    const std::string countText = std::to_string(count) + " files";
    addFileResult(scan, trackSource("MS Office 9.0"),
                  {.usageTag = "Recently used files", .path = *folder, .fixType = ftDirectory,
                   .mainType = mtUsageTracking, .countText = countText});
  }
}

void listedLogs(ScanContext& scan, const UsageTrackSetup& setup) {
  const std::filesystem::path list = setup.programFolder / "Includes" / "Logs.uts";
  std::ifstream in(list, std::ios::binary);
  // A missing or unopenable list file means the check does nothing.
  if (!in) return;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const platform::FileOps files(scan.target.drives());
  const std::string windows = scan.target.systemRoot();
  // The product name starts as kLogProduct and changes at each ":: " line, applying to the lines
  // after it.
  std::string product(kLogProduct);
  for (const std::string& line : rules::splitTextLines(text)) {
    // Short lines and lines starting with "//" are skipped first, so a ":: " line needs at least
    // one character after the marker.
    if (line.size() < kShortestLogLine || line.starts_with("//")) continue;
    if (line.starts_with(":: ")) {
      product = line.substr(3);
      continue;
    }
    // Only files inside the Windows folder are looked at.
    const auto inside = insideFolder(windows + "\\" + line, windows);
    if (!inside) continue;
    // A missing file is skipped. An unknown state or a failed info read ends the whole list, not
    // just this line.
    const platform::PathState state = files.state(*inside);
    if (state == platform::PathState::Missing) continue;
    const auto info = files.info(*inside);
    // A listed file that cannot be looked at ends the list.
    if (state == platform::PathState::Unknown || !info) return;
    // Folders, empty files and anything that is not a regular file on the target's drives are
    // skipped.
    if (info.value().isDirectory() || info.value().size == 0 || !isTargetFile(scan.target.drives(), *inside)) continue;
    const std::string usage = product + ": " + line;
    // The result names the Windows folder and the line as written, not the canonical text
    // insideFolder returned.
    addFileResult(scan, trackSource(product.c_str()),
                  {.usageTag = usage, .path = windows + "\\", .fileName = line, .fixType = ftBackupFile,
                   .mainType = mtUsageTracking, .countText = line});
  }
}

}  // namespace

void runBuiltInUsageTrackGroup(ScanContext& scan, const UsageTrackSetup& setup, const std::function<void(int)>& advance) {
  // Each check's own errors end that check alone.
  const auto guarded = [&](const std::function<void()>& check, int progress) {
    try {
      check();
    } catch (const std::exception& e) {
      // The failure text goes to scan.note when one is set and is dropped otherwise. advance runs
      // after each check whether or not it threw.
      if (scan.note) scan.note(std::string("A built-in usage-track check failed: ") + e.what());
    }
    advance(progress);
  };
  guarded([&] { fileDialogHistory(scan, setup); }, 2);
  guarded([&] { officeRecentFiles(scan); }, 1);
  // The log list counts no progress, so the group's three steps come from the first two checks.
  guarded([&] { listedLogs(scan, setup); }, 0);
}

}  // namespace kv::scan
