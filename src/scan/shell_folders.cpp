/*
 * Finds the paths the target's shell stores under the Explorer key, both per user hive under
 * HKEY_USERS and per installation under HKEY_LOCAL_MACHINE. folderValue prefers the "User Shell
 * Folders" value expanded for the given user and falls back to the raw "Shell Folders" value.
 * addFolder then appends a trailing backslash and drops a path that is already listed for the same
 * origin, comparing paths without regard to case.
 */
#include "scan/shell_folders.h"

#include <algorithm>
#include <optional>

#include "platform/text_codec.h"
#include "rules/placeholder_sources.h"

namespace kv::scan {
namespace {

using platform::RegRoot;

constexpr std::string_view kExplorerKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";

std::optional<std::string> folderValue(const platform::WindowsTarget& target, const RegistryLocation& at,
                                       std::string_view name, std::string_view sid) {
  const auto& registry = target.registry();
  // A "User Shell Folders" value that expands to an empty text falls through to "Shell Folders".
  if (auto raw = rules::readSourceText(registry, at.root, at.keyPath + "\\User Shell Folders", name, at.view)) {
    std::string expanded = target.expand(*raw, sid);
    if (!expanded.empty()) return expanded;
  }
  // The fallback value is returned as read, without environment expansion.
  return rules::readSourceText(registry, at.root, at.keyPath + "\\Shell Folders", name, at.view);
}

void addFolder(std::vector<ShellFolder>& out, std::string path, std::string origin, platform::RegView view) {
  // The backslash lets callers append names directly, and it makes "C:\X" and "C:\X\" compare
  // equal below.
  if (!path.ends_with('\\')) path += '\\';
  // Duplicates are only dropped within one origin, so two hives that name the same path both keep
  // their entry.
  const bool known = std::any_of(out.begin(), out.end(), [&](const ShellFolder& folder) {
    return folder.origin == origin && platform::equalsNoCase(folder.path, path);
  });
  if (!known) out.push_back({std::move(path), std::move(origin), view});
}

}  // namespace

std::vector<ShellFolder> userShellFolders(const platform::WindowsTarget& target, const RegistryScope& scope,
                                          std::string_view name) {
  std::vector<ShellFolder> out;
  for (const auto& hive : scope.userHives) {
    // User hives are read in the 32-bit view only, under "\<hive>\Software\...".
    const RegistryLocation at{RegRoot::Users, "\\" + hive + std::string(kExplorerKey), platform::RegView::View32};
    if (auto path = folderValue(target, at, name, hive)) addFolder(out, std::move(*path), hive, at.view);
  }
  return out;
}

std::vector<ShellFolder> commonShellFolders(const platform::WindowsTarget& target, const RegistryScope& scope,
                                            std::string_view name) {
  std::vector<ShellFolder> out;
  // With no installations listed, one with an empty prefix stands for the target itself.
  const std::vector<ScannedInstallation> targetAlone{{"", scope.system64Bit}};
  for (const auto& installation : scope.installations.empty() ? targetAlone : scope.installations) {
    const std::string prefix = installation.registryPrefix;
    // A scope holding only this installation, so the locations are its own views; it has no user
    // hives.
    const RegistryScope one{{}, {installation}, scope.system64Bit};
    for (const RegistryLocation& at : registryRuleLocations("HKEY_LOCAL_MACHINE", kExplorerKey, one, target.registry()))
      if (auto path = folderValue(target, at, name, {})) addFolder(out, std::move(*path), prefix, at.view);
  }
  return out;
}

}  // namespace kv::scan
