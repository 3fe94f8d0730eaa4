// Fixing an item of the threat rule files, by its fix type.
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "fix/fix_manager.h"
#include "fix/folder_deletion.h"
#include "fix/forced_deletion.h"
#include "fix/ini_rule.h"
#include "fix/process_termination.h"
#include "fix/registry_data.h"
#include "fix/registry_rule.h"
#include "fix/service_neutralisation.h"
#include "platform/hosts_file.h"
#include "platform/file_ops.h"
#include "platform/host_files.h"
#include "platform/text_codec.h"
#include "scan/service_check.h"

namespace kv::fix {
namespace {

using scan::TMyScanResult;

// Each process is ended once; a path that keeps starting new ones is not
// waited for forever.
constexpr int kMaxProcessRounds = 101;

// A plain join, so any separator between FPath and FFilename has to come from FPath.
std::string filePath(const TMyScanResult& item) { return item.FPath + item.FFilename; }

// A backslash is added only between a non-empty key and the name: "Software\X" with "Y" gives
// "Software\X\Y"; an empty key gives just "Y".
std::string keyAndName(const std::string& key, const std::string& name) {
  std::string out = key;
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out + name;
}

// Results of registry rules carry the rule's action; results of result
// lines only their view.
bool isRuleDriven(const TMyScanResult& item) { return !item.InfoValue("Action").empty(); }

// "name=data" or "name!=data".
struct NameAndData {
  std::string name;
  std::string data;
};

// Without '=', the whole text is the name and the data is empty. Otherwise the data is everything
// after the first '=', so "a!=b" gives data "b", and the name comes from ChangedValueName.
NameAndData splitChange(const std::string& value) {
  const auto equals = value.find('=');
  if (equals == std::string::npos) return {value, {}};
  return {ChangedValueName(value), value.substr(equals + 1)};
}

// Failure messages are joined with "; ". When nothing was removed the outcome is refused, marking
// the item untouched so its backup has nothing to undo; otherwise it is failed.
StepOutcome folderOutcome(const platform::TreeDeletion& deletion) {
  if (deletion.complete()) return StepOutcome::done();
  std::string why;
  for (const auto& failure : deletion.failures) why += (why.empty() ? "" : "; ") + failure.message();
  return deletion.removed.empty() ? StepOutcome::refused(why) : StepOutcome::failed(why);
}

// A file name from the scanned disk that names a file of its own folder.
bool isPlainFileName(const std::string& name) {
  // Rejects ".", ".." and any name with a separator or ':', so both the dummy path and the
  // replaced file stay within a single folder.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

bool TFixManager::FixThreatItem(TMyScanResult& item, bool makeBackup) {
  // Items that are not checkable, already done, or not threat results are skipped; they count as
  // success unless their status is error.
  if (!item.checkable || item.FStatus == scan::srsDone || item.FMainType != scan::mtTarvex)
    return item.FStatus != scan::srsError;
  const Step& step = stepsOf(item.FFixType).threat;
  if (!step.change && !step.check) {
    problems_.push_back("Internal eror: No kill info for TTarvexFixType (" + scan::FixTypeName(item.FFixType) +
                        ") in mtTarvex (" + item.FProduct + ")");
    return item.FStatus != scan::srsError;
  }
  // The threat column's step goes to runStep together with makeBackup.
  return runStep(item, step, makeBackup);
}

StepOutcome TFixManager::threatDirectory(TMyScanResult& item) {
  return folderOutcome(DeleteFolderTree(removal_.target, item.FPath));
}

StepOutcome TFixManager::threatRegistryRule(TMyScanResult& item) {
  platform::Registry& registry = removal_.target.registry();
  // The hive is noted only when RootKey parses, but the rule is applied either way.
  const auto root = platform::parseRootName(item.InfoValue("RootKey"));
  if (root) noteHive(item, *root, item.InfoValue("Path"), viewOfResult(item));
  return ApplyRegistryRule(registry, item);
}

StepOutcome TFixManager::threatRegistryValue(TMyScanResult& item) {
  if (isRuleDriven(item)) return threatRegistryRule(item);
  platform::Registry& registry = removal_.target.registry();
  const platform::RegView view = viewOfResult(item);
  const std::string where = platform::rootLongName(item.FRootKey) + "\\" + item.FKey;
  // A missing key or a missing value is refused, so nothing counts as changed. A registry
  // exception is failed instead.
  if (!registry.keyExists(item.FRootKey, item.FKey, view)) return StepOutcome::refused("the key " + where + " does not exist");
  noteHive(item, item.FRootKey, item.FKey, view);
  const std::string name = ChangedValueName(item.FValue);
  try {
    if (!registry.deleteValue(item.FRootKey, item.FKey, name, view))
      return StepOutcome::refused("the value \"" + name + "\" of " + where + " does not exist");
  } catch (const std::exception& e) {
    return StepOutcome::failed(e.what());
  }
  return StepOutcome::done();
}

StepOutcome TFixManager::threatRegistryKey(TMyScanResult& item) {
  // Service actions in the result mean the key is a service's key.
  if (!item.InfoValue(scan::kServiceActionsInfo).empty()) {
    // The service's key is exported and the service kept from starting
    // before the key goes, so that nothing starts it in between.
    std::error_code error;
    // The error is ignored; the export creates missing folders itself and reports its own failure.
    std::filesystem::create_directories(serviceBackups_, error);
    std::string fileName = item.InfoValue("Key");
    // Separators and colons become '_' so the key name forms one file name: "Foo\Bar" gives
    // "Service Foo_Bar.reg".
    std::replace_if(fileName.begin(), fileName.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '_');
    const ServiceNeutralisation neutralised =
        NeutraliseService(removal_, item.InfoValue("Key"), scan::parseServiceActions(item.InfoValue(scan::kServiceActionsInfo)),
                          serviceBackups_ / ("Service " + fileName + ".reg"));
    // The key is never deleted without its exported backup.
    if (!neutralised.backedUp())
      return StepOutcome::failed("the service's key could not be exported: " +
                                 (neutralised.steps.empty() ? std::string() : neutralised.steps.front().detail));
    if (!neutralised.warning.empty()) problems_.push_back(neutralised.warning);
  }
  if (isRuleDriven(item)) return threatRegistryRule(item);
  platform::Registry& registry = removal_.target.registry();
  const platform::RegView view = viewOfResult(item);
  const std::string key = keyAndName(item.FKey, item.FValue);
  const std::string where = platform::rootLongName(item.FRootKey) + "\\" + key;
  // An empty FValue is refused before the hive is noted, so the parent key is never deleted.
  if (item.FValue.empty()) return StepOutcome::refused("no subkey named below " + where);
  noteHive(item, item.FRootKey, item.FKey, view);
  try {
    if (!registry.deleteKey(item.FRootKey, key, view)) return StepOutcome::refused("the key " + where + " does not exist");
  } catch (const std::exception& e) {
    return StepOutcome::failed(e.what());
  }
  return StepOutcome::done();
}

StepOutcome TFixManager::threatRegistryChange(TMyScanResult& item) {
  if (isRuleDriven(item)) {
    // Environment names in VerifyData are resolved before the rule compares against it.
    item.SetInfoValue("VerifyData", solveEnv(item.InfoValue("VerifyData")));
    return threatRegistryRule(item);
  }
  platform::Registry& registry = removal_.target.registry();
  const platform::RegView view = viewOfResult(item);
  const NameAndData change = splitChange(item.FValue);
  const std::string where = platform::rootLongName(item.FRootKey) + "\\" + item.FKey;
  noteHive(item, item.FRootKey, item.FKey, view);
  try {
    const auto present = registry.value(item.FRootKey, item.FKey, change.name, view);
    // Data beginning with "W=" or "B=" is passed on without environment resolution; all other data
    // is resolved first.
    const bool special = change.data.starts_with("W=") || change.data.starts_with("B=");
    DataToWrite write = dataToWrite(change.name, special ? change.data : solveEnv(change.data), present);
    // dataToWrite looks at the present value; when it yields nothing, the item is refused before
    // any write.
    if (!write.value) return StepOutcome::refused(write.problem + " (" + where + ")");
    // The key is created first, so the value can be set even when the key is missing.
    registry.createKey(item.FRootKey, item.FKey, view);
    registry.setValue(item.FRootKey, item.FKey, *write.value, view);
  } catch (const std::exception& e) {
    return StepOutcome::failed(e.what());
  }
  return StepOutcome::done();
}

StepOutcome TFixManager::threatFile(TMyScanResult& item) {
  const std::string path = filePath(item);
  // Repeats while TerminateFileProcesses returns true, at most kMaxProcessRounds times.
  for (int round = 0; round < kMaxProcessRounds && TerminateFileProcesses(path); ++round) {
  }
  if (item.FValue.empty()) return deleteFile(path);
  const auto equals = item.FValue.find('=');
  // Only "INI=text", matched case-insensitively, edits the file; any other non-empty FValue leaves
  // the file and counts as done.
  if (equals == std::string::npos || !platform::equalsNoCase(item.FValue.substr(0, equals), "INI"))
    return StepOutcome::done();
  int removed = 0;
  // Removes the INI entries that contain the text after '='.
  return RemoveIniEntriesContaining(removal_.target, path, item.FValue.substr(equals + 1), removed);
}

StepOutcome TFixManager::threatReplaceFile(TMyScanResult& item) {
  const std::string path = filePath(item);
  const platform::FileOps files(removal_.target.drives());
  if (files.state(path) != platform::PathState::Exists) return StepOutcome::refused("the file " + path + " does not exist");
  if (!isPlainFileName(item.FFilename)) return StepOutcome::refused("no replacement for the file name " + item.FFilename);
  // The replacement is "dummy.<name>" in the program's Dummies folder, for example
  // "dummy.explorer.exe".
  const std::filesystem::path dummy = FProgramFolder / "Dummies" / ("dummy." + item.FFilename);
  std::string content;
  try {
    content = platform::host::readWholeFile(dummy);
  } catch (const std::runtime_error&) {
    return StepOutcome::refused("there is no replacement " + dummy.string());
  }
  TerminateFileProcesses(path);
  if (StepOutcome deleted = deleteFile(path); !deleted.ok) return deleted;
  // A file only the next start deletes would take the replacement with it.
  if (files.state(path) == platform::PathState::Exists) return StepOutcome::done();
  if (const auto written = files.replaceFile(path, content); !written)
    return StepOutcome::failed("deleted, but the replacement was not written: " + written.error().message());
  return StepOutcome::done();
}

StepOutcome TFixManager::threatMoveFile(TMyScanResult& item) {
  const std::string path = filePath(item);
  TerminateFileProcesses(path);
  const platform::FileOps files(removal_.target.drives());
  // FValue is the destination of the move.
  if (const auto moved = files.move(path, item.FValue); !moved) return StepOutcome::failed(moved.error().message());
  return StepOutcome::done();
}

StepOutcome TFixManager::threatHostRedirect(TMyScanResult& item) {
  try {
    platform::THostsFile hosts(removal_.target.drives(), item.FFilename, removal_.target.ansiCodePage());
    // A host no longer listed counts as done.
    if (!hosts.HasHost(item.FKey)) return StepOutcome::done();
    if (hosts.RemoveHostAt(item.FKey, item.FValue) == 0)
      return StepOutcome::failed("no line of " + item.FFilename + " maps " + item.FKey + " to " + item.FValue);
    // The first save of the run keeps the file as the scan found it; later
    // ones would keep what this run already changed.
    const bool firstSave = hostsSaved_.insert(platform::foldCase(hosts.FileName())).second;
    hosts.Save(true, createHostsBackups_ && firstSave);
  } catch (const std::exception& e) {
    return StepOutcome::failed(e.what());
  }
  return StepOutcome::done();
}

StepOutcome TFixManager::threatWinsock(TMyScanResult& item) {
  return StepOutcome::failed("the network provider " + item.FKey + " (" + item.FFilename +
                             ") is not taken out of the offline installation's Winsock catalogue; removing it "
                             "there is not supported yet");
}

StepOutcome TFixManager::threatIniRule(TMyScanResult& item) {
  // Both the rule's action and its file name are needed before the rule is applied.
  if (item.InfoValue("Action").empty() || item.InfoValue("Filename").empty())
    return StepOutcome::failed("the result carries no INI rule");
  return ApplyIniRule(removal_.target, item);
}

}  // namespace kv::fix
