/*
 * Turns a scan result into a plan that says what to launch for "Jump to location" or "Open with
 * user defined application", without launching anything. planLaunch sorts the result by fix type
 * into registry, file or folder handling. It uses the user's helper program only when the helper
 * variant was asked for, the matching setting is on and a program is named. The helper settings
 * live in the session's settings tree. The helper program paths live in the settings files'
 * "Helpers" section, reached through a manager set up with the user file first and the defaults
 * second.
 */
#include "core/launch_plan.h"

#include "config/settings_manager.h"
#include "config/settings_startup.h"
#include "scan/result_location.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

constexpr const char* kHelpersSection = "Helpers";

bool namesFile(scan::TTarvexFixType type) {
  // Relies on the enum's order: every type from ftReplaceFile through ftMoveFile names a file, as
  // does ftFile.
  return type == scan::ftFile || (type >= scan::ftReplaceFile && type <= scan::ftMoveFile);
}

// The folder that holds a Windows path: its text before the last "\" (a
// trailing "\" of a folder does not count).
std::string parentText(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  // Example: "C:\Windows\System32\" loses its trailing "\" and gives "C:\Windows\". A path with no
  // "\", such as "C:", gives an empty text.
  const std::size_t cut = path.rfind('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

LaunchPlan unavailable(std::string location) {
  LaunchPlan plan;
  plan.kind = LaunchKind::Unavailable;
  plan.location = std::move(location);
  return plan;
}

LaunchPlan startHelper(const fs::path& program, std::string argument, std::string location) {
  LaunchPlan plan;
  plan.kind = LaunchKind::StartHelper;
  plan.program = program;
  plan.argument = std::move(argument);
  plan.location = std::move(location);
  return plan;
}

LaunchPlan registryPlan(const scan::TMyScanResult& item, bool useHelper, const fs::path& helper) {
  // A result with no value names its key, built as root name, key and a closing "\"; a result with
  // a value uses its full key text.
  std::string location = item.FValue.empty() ? scan::RootKeyName(item.FRootKey) + item.FKey + "\\" : item.FFullKey;
  // The registry location goes to the helper as given; it is not mapped to a host path.
  if (useHelper) return startHelper(helper, location, location);
  LaunchPlan plan;
  plan.kind = LaunchKind::TellLocation;
  plan.location = std::move(location);
  return plan;
}

// A file or folder: its host path to the user's program, or the folder that
// holds it to the file manager, which also serves when the item itself is
// gone (fixed).
LaunchPlan pathPlan(const std::string& location, bool useHelper, const fs::path& helper,
                    const platform::DriveMap& drives) {
  if (useHelper) {
    // The helper gets the item's own host path, so the item must still exist on a mapped drive.
    const auto host = drives.existingHostPath(location);
    if (!host) return unavailable(location);
    return startHelper(helper, host->string(), location);
  }
  // Only the parent folder must exist here, which lets a removed (fixed) file still open its
  // folder.
  const auto folder = drives.existingHostPath(parentText(location));
  if (!folder) return unavailable(location);
  LaunchPlan plan;
  plan.kind = LaunchKind::OpenFolder;
  plan.folder = *folder;
  plan.location = location;
  return plan;
}

config::TSettingsManager helperFiles(const Session& s) {
  const config::SettingsFiles files = config::settingsFiles(s.programFolder, s.folders.data, false);
  config::TSettingsManager manager;
  // Slot 0 is the user's settings file and slot 1 the defaults, so a program the user set is found
  // before a default one.
  manager.SetFile(0, files.user);
  manager.SetFile(1, files.defaults);
  return manager;
}

}  // namespace

HelperPrograms readHelperPrograms(const Session& s) {
  HelperPrograms helpers;
  helpers.useRegistry = s.settings.ReadSetting(kRegistryViewerSetting, false);
  helpers.useFiles = s.settings.ReadSetting(kFilesViewerSetting, false);
  helpers.useFolders = s.settings.ReadSetting(kFoldersViewerSetting, false);
  const config::TSettingsManager manager = helperFiles(s);
  helpers.registry = manager.ReadString(kHelpersSection, "Registry", "");
  helpers.files = manager.ReadString(kHelpersSection, "Files", "");
  helpers.folders = manager.ReadString(kHelpersSection, "Folders", "");
  return helpers;
}

void writeHelperPrograms(Session& s, const HelperPrograms& helpers) {
  s.settings.WriteSetting(kRegistryViewerSetting, helpers.useRegistry);
  s.settings.WriteSetting(kFilesViewerSetting, helpers.useFiles);
  s.settings.WriteSetting(kFoldersViewerSetting, helpers.useFolders);
  const config::TSettingsManager manager = helperFiles(s);
  manager.WriteString(kHelpersSection, "Registry", helpers.registry.string());
  manager.WriteString(kHelpersSection, "Files", helpers.files.string());
  manager.WriteString(kHelpersSection, "Folders", helpers.folders.string());
}

const char* helperSetting(scan::TTarvexFixType type) {
  if (scan::isRegistryFixType(type)) return kRegistryViewerSetting;
  if (namesFile(type)) return kFilesViewerSetting;
  if (type == scan::ftDirectory) return kFoldersViewerSetting;
  return nullptr;
}

LaunchPlan planLaunch(const scan::TMyScanResult& item, bool helperVariant, const HelperPrograms& helpers,
                      const platform::DriveMap& drives) {
  // The helper is used only if all three hold; otherwise the plan falls back to the "Jump to
  // location" behaviour for that type.
  const auto use = [helperVariant](bool on, const fs::path& program) { return helperVariant && on && !program.empty(); };
  if (scan::isRegistryFixType(item.FFixType))
    return registryPlan(item, use(helpers.useRegistry, helpers.registry), helpers.registry);
  if (namesFile(item.FFixType))
    return pathPlan(item.FPath + item.FFilename, use(helpers.useFiles, helpers.files), helpers.files, drives);
  if (item.FFixType == scan::ftDirectory)
    return pathPlan(item.FPath, use(helpers.useFolders, helpers.folders), helpers.folders, drives);
  // Types that name no registry entry, file or folder get the default plan, whose kind is None.
  return {};
}

}  // namespace kv::core
