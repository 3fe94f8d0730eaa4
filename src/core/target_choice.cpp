/*
 * Picks and opens the Windows installation a run works on. chooseSystemDrive takes the --target
 * value, the demo folder, or the single installation that findMountedInstallations finds below the
 * mount roots. openTarget opens that drive. When other installations are wanted, or the target is
 * a preinstallation, it gives mounted installations not yet mapped the next free drive letters,
 * then mounts them.
 */
#include "core/target_choice.h"

#include <algorithm>

#include "platform/drive_map.h"
#include "platform/host_folders.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

// What makes a folder a system drive: the machine's software hive.
constexpr const char* kSystemHiveProbe = "C:\\Windows\\System32\\config\\SOFTWARE";
// Depth 2 searches each root's children and grandchildren, such as /media/<user>/<disk>, but no
// deeper.
constexpr int kMountSearchDepth = 2;

// Maps the folder as drive C and checks whether the software hive's path exists below it.
bool holdsInstallation(const fs::path& folder) {
  platform::DriveMap drives;
  drives.map('C', folder);
  return drives.existingHostPath(kSystemHiveProbe).has_value();
}

void search(const fs::path& folder, int depth, std::vector<fs::path>& found) {
  std::error_code ec;
  // An unreadable or missing folder yields no entries through the error code, and subfolders
  // denied by permissions are skipped.
  for (const auto& entry : fs::directory_iterator(folder, fs::directory_options::skip_permission_denied, ec)) {
    std::error_code entryError;
    if (!entry.is_directory(entryError)) continue;
    // A folder that holds an installation is not searched further, so installations nested below
    // it are not found.
    if (holdsInstallation(entry.path()))
      found.push_back(entry.path());
    else if (depth > 1)
      search(entry.path(), depth - 1, found);
  }
}

// Folders that cannot be compared count as different.
bool sameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// Installations mounted on the host that no drive letter serves yet get the
// next free letters from D on.
void mapFoundInstallations(const platform::TargetOptions& target, platform::WindowsTarget& opened,
                           const std::vector<fs::path>& mountRoots) {
  auto mapped = [&](const fs::path& folder) {
    if (sameFolder(folder, target.systemDrive)) return true;
    return std::any_of(target.drives.begin(), target.drives.end(),
                       [&](const auto& drive) { return sameFolder(folder, drive.second); });
  };
  char next = 'D';
  for (const fs::path& folder : findMountedInstallations(mountRoots)) {
    if (mapped(folder)) continue;
    while (next <= 'Z' && opened.drives().root(next)) ++next;
    if (next > 'Z') return;
    opened.mapDrive(next++, folder);
  }
}

std::string optionsHint() {
  return "name one with --target=PATH (its system drive) or --target=demo, further drives with --drive=D:PATH";
}

}  // namespace

const std::vector<fs::path>& hostMountRoots() {
  static const std::vector<fs::path> roots{"/mnt", "/media", "/run/media"};
  return roots;
}

std::vector<fs::path> findMountedInstallations(const std::vector<fs::path>& mountRoots) {
  std::vector<fs::path> found;
  for (const fs::path& root : mountRoots) search(root, kMountSearchDepth, found);
  return found;
}

fs::path chooseSystemDrive(const HostOptions& options, const fs::path& programFolder,
                           const std::vector<fs::path>& mountRoots) {
  // --target=demo opens the Demo folder beside the program; any other value is used as given,
  // without a check.
  if (options.target) return *options.target == kDemoTarget ? programFolder / kDemoFolder : fs::path(*options.target);
  const std::vector<fs::path> found = findMountedInstallations(mountRoots);
  if (found.size() == 1) return found.front();
  if (found.empty()) throw TargetChoiceError("no mounted Windows installation found; " + optionsHint());
  std::string names;
  for (const fs::path& folder : found) names += (names.empty() ? "" : ", ") + folder.string();
  throw TargetChoiceError("several Windows installations are mounted (" + names + "); " + optionsHint());
}

std::unique_ptr<platform::WindowsTarget> openTarget(const HostOptions& options, const TargetChoice& choice) {
  platform::TargetOptions target;
  target.systemDrive = choice.systemDrive;
  target.drives = options.drives;
  target.user = options.user;
  target.hiveCopies = platform::hiveCopiesFolder(choice.dataFolder);
  target.otherUserHives = choice.mask.otherUsers;
  auto opened = std::make_unique<platform::WindowsTarget>(target);
  // The mount roots are searched afresh here, apart from chooseSystemDrive's search.
  if (choice.mask.otherInstallations || opened->isPreinstallation()) {
    mapFoundInstallations(target, *opened, choice.mountRoots);
    opened->mountOtherInstallations();
  }
  return opened;
}

}  // namespace kv::core
