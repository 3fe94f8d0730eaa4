// Fixing a usage track, by its fix type.
#include <algorithm>
#include <exception>

#include "fix/fix_manager.h"
#include "fix/folder_deletion.h"
#include "fix/prefs_cleaning.h"
#include "fix/registry_rule.h"
#include "fix/shredding.h"
#include "platform/file_ops.h"
#include "platform/text_codec.h"
#include "platform/win_path.h"

namespace kv::fix {
namespace {

using scan::TMyScanResult;

// Overwrite passes when a track's files are shredded.
constexpr int kShredPasses = 5;
// Copies "file.1" to "file.<n>" are tried up to this number.
constexpr int kMaxBackupCopies = 9999;

std::string joinKey(const std::string& key, const std::string& name) {
  std::string out = key;
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out + name;
}

// Both sides are case-folded, so "runmru" matches "RunMRU".
bool containsNoCase(std::string_view text, std::string_view part) {
  return platform::foldCase(text).find(platform::foldCase(part)) != std::string::npos;
}

std::string withBackslash(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

// String types give their text, and each part of a multi-string ends in '\n'. Other types give
// empty text, which never contains a kept link.
std::string dataText(const platform::RegValue& value) {
  switch (value.type) {
    case platform::REG_SZ_T:
    case platform::REG_EXPAND_SZ_T:
    case platform::REG_LINK_T:
      return platform::regDataAsString(value.data);
    case platform::REG_MULTI_SZ_T: {
      std::string joined;
      for (const std::string& part : platform::regDataAsMultiString(value.data)) joined += part + '\n';
      return joined;
    }
    default:
      return {};
  }
}

}  // namespace

bool TFixManager::FixTrackItem(TMyScanResult& item, bool makeBackup, bool shred) {
  // Items already done or not usage tracks are skipped; they count as success unless their status
  // is error.
  if (item.FStatus == scan::srsDone || item.FMainType != scan::mtUsageTracking) return item.FStatus != scan::srsError;
  const Step& step = stepsOf(item.FFixType).track;
  if (!step.change && !step.check)
    return fail(item, "Internal eror: No kill info for TTarvexFixType in mtUsageTracking");
  if (step.change) {
    // The backups folder is made only for steps that change something, and a failure to create it
    // is ignored here.
    std::error_code error;
    if (!FBackupsFolder.empty()) std::filesystem::create_directories(FBackupsFolder, error);
  }
  // The member carries the shred choice to trackDirectory for this item.
  shredTracks_ = shred;
  return runStep(item, step, makeBackup);
}

Readiness TFixManager::trackFileThere(TMyScanResult& item) {
  const std::string path = item.FPath + item.FFilename;
  // An empty file name is refused as well, since the path would then name only the folder.
  if (item.FFilename.empty() || platform::FileOps(removal_.target.drives()).state(path) != platform::PathState::Exists)
    return Readiness::refuse("the file " + path + " does not exist");
  return Readiness::go();
}

Readiness TFixManager::trackFolderThere(TMyScanResult& item) {
  if (item.FPath.empty()) return Readiness::refuse("the result names no folder");
  // Cleaning a drive root would empty the whole drive.
  if (const auto win = platform::WinPath::parse(item.FPath); win && win->isRoot())
    return Readiness::refuse(item.FPath + " is a drive root: nothing is cleaned there");
  // A track folder that is not there has nothing to clean.
  if (platform::FileOps(removal_.target.drives()).state(withBackslash(item.FPath)) != platform::PathState::Exists)
    return Readiness::passOver();
  return Readiness::go();
}

Readiness TFixManager::trackPrefsFileThere(TMyScanResult& item) {
  const std::string path = item.FPath + item.FFilename;
  const auto win = platform::WinPath::parse(path);
  // Only ".js" files are cleaned: "prefs.js" goes ahead, while "prefs.txt" is passed over without
  // failing.
  if (!win || !platform::equalsNoCase(win->extension(), ".js")) return Readiness::passOver();
  if (platform::FileOps(removal_.target.drives()).state(path) != platform::PathState::Exists)
    return Readiness::refuse("the file " + path + " does not exist");
  return Readiness::go();
}

// A status item has nothing to change, so it is done as soon as it is reached.
StepOutcome TFixManager::trackStatus(TMyScanResult&) { return StepOutcome::done(); }

StepOutcome TFixManager::trackRegistryChange(TMyScanResult& item) {
  item.SetInfoValue("VerifyData", solveEnv(item.InfoValue("VerifyData")));
  return threatRegistryRule(item);
}

StepOutcome TFixManager::trackFile(TMyScanResult& item) { return deleteFile(item.FPath + item.FFilename); }

StepOutcome TFixManager::trackPrefsFile(TMyScanResult& item) {
  return CleanPrefsFile(removal_.target.drives(), item.FPath + item.FFilename);
}

StepOutcome TFixManager::trackRegistryValue(TMyScanResult& item) {
  platform::Registry& registry = removal_.target.registry();
  const platform::RegView view = viewOfResult(item);
  // For a track, a missing key is already clean and counts as done.
  if (!registry.keyExists(item.FRootKey, item.FKey, view)) return StepOutcome::done();
  noteHive(item, item.FRootKey, item.FKey, view);
  try {
    // A value that was already absent is not treated as a failure.
    registry.deleteValue(item.FRootKey, item.FKey, item.FValue, view);
  } catch (const std::exception& e) {
    return StepOutcome::failed(e.what());
  }
  return StepOutcome::done();
}

StepOutcome TFixManager::trackRegistryKey(TMyScanResult& item) {
  platform::Registry& registry = removal_.target.registry();
  const platform::RegView view = viewOfResult(item);
  const std::string key = joinKey(item.FKey, item.FValue);
  const std::string where = platform::rootLongName(item.FRootKey) + "\\" + key;
  // A missing key is refused and leaves the item untouched.
  if (!registry.keyExists(item.FRootKey, key, view)) return StepOutcome::refused("the key " + where + " does not exist");
  noteHive(item, item.FRootKey, key, view);
  // RunMRU values whose text contains any non-empty kept link survive.
  const bool runDialog = containsNoCase(key, "RunMRU");
  // The file dialogs' history keeps the extensions the user listed, so the
  // key itself stays and loses only its other subkeys.
  const bool fileDialog = containsNoCase(item.FKey, "ComDlg32");
  try {
    std::vector<platform::RegValue> values = registry.values(item.FRootKey, key, view);
    std::reverse(values.begin(), values.end());
    for (const platform::RegValue& value : values) {
      if (runDialog) {
        const std::string data = dataText(value);
        if (std::any_of(FKeepLinks.begin(), FKeepLinks.end(),
                        [&](const std::string& link) { return !link.empty() && containsNoCase(data, link); }))
          continue;
      }
      // Each deletion is checked by reading the value back, and the first value that survives
      // fails the item.
      registry.deleteValue(item.FRootKey, key, value.name, view);
      if (registry.value(item.FRootKey, key, value.name, view))
        return StepOutcome::failed("the value \"" + value.name + "\" of " + where + " is still there");
    }
    // Subkeys are removed except those named in FKeepExtensions, compared without case; the key
    // itself stays.
    if (fileDialog) {
      for (const std::string& subkey : registry.subkeys(item.FRootKey, key, view)) {
        if (std::any_of(FKeepExtensions.begin(), FKeepExtensions.end(),
                        [&](const std::string& kept) { return platform::equalsNoCase(kept, subkey); }))
          continue;
        registry.deleteKey(item.FRootKey, joinKey(key, subkey), view);
        if (registry.keyExists(item.FRootKey, joinKey(key, subkey), view))
          return StepOutcome::failed("the key " + where + "\\" + subkey + " is still there");
      }
    } else if (!item.FValue.empty()) {
      registry.deleteKey(item.FRootKey, key, view);
      if (registry.keyExists(item.FRootKey, key, view)) return StepOutcome::failed("the key " + where + " is still there");
    }
  } catch (const std::exception& e) {
    return StepOutcome::failed(e.what());
  }
  return StepOutcome::done();
}

StepOutcome TFixManager::trackDirectory(TMyScanResult& item) {
  const std::string folder = withBackslash(item.FPath);
  const platform::FileOps files(removal_.target.drives());
  const auto entries = files.list(folder);
  if (!entries) return StepOutcome::refused(entries.error().message());
  std::vector<std::string> notDeleted;
  for (const platform::FolderEntry& entry : entries.value()) {
    // Every entry starting with '.' is skipped, which covers "." and ".." and also any dot-named
    // file or folder.
    if (entry.name.starts_with(".")) continue;
    const std::string path = folder + entry.name;
    if (entry.info.isDirectory()) {
      // What is left in subfolders does not make the track fail.
      const auto cleared = files.changeAttributes(
          path, 0, platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_SYSTEM);
      if (!cleared) problems_.push_back(cleared.error().message());
      const platform::TreeDeletion deletion = DeleteFolderTree(removal_.target, path);
      for (const auto& failure : deletion.failures) problems_.push_back(failure.message());
      continue;
    }
    if (shredTracks_) {
      // Without the tools component nothing is shredded, and the left-over entry says why.
      if (!ShredFile(removal_.tools, kShredPasses, path))
        notDeleted.push_back(path + " (not shredded" + (removal_.tools ? ")" : ": the tools component is not loaded)"));
    } else if (const StepOutcome deleted = deleteFile(path); !deleted.ok) {
      notDeleted.push_back(deleted.problem);
    }
  }
  if (notDeleted.empty()) return StepOutcome::done();
  std::string why = "files left in " + folder + ":";
  for (const std::string& left : notDeleted) why += " " + left;
  return StepOutcome::failed(why);
}

StepOutcome TFixManager::trackBackupFile(TMyScanResult& item) {
  const platform::FileOps files(removal_.target.drives());
  const std::string path = item.FPath + item.FFilename;
  // Both the folder and the file must exist, and the file name must not be empty.
  if (files.state(item.FPath) != platform::PathState::Exists || item.FFilename.empty() ||
      files.state(path) != platform::PathState::Exists)
    return StepOutcome::failed("the file " + path + " does not exist");
  for (int n = 1; n <= kMaxBackupCopies; ++n) {
    const std::string copy = path + "." + std::to_string(n);
    // Uses the first name that is reported Missing, starting at "file.1"; names that exist or
    // whose state is unknown are skipped.
    if (files.state(copy) != platform::PathState::Missing) continue;
    if (const auto copied = files.copyFile(path, copy); !copied) return StepOutcome::failed(copied.error().message());
    // The original is deleted only after its copy was written.
    return deleteFile(path);
  }
  return StepOutcome::failed("no free name for a copy of " + path);
}

}  // namespace kv::fix
