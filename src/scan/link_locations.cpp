/*
 * Collects shortcut (.lnk) files from the target's shell folders and reads the address held by an
 * internet shortcut. collectLinks walks a folder depth-first and reads each link's target and
 * arguments with the target's ANSI code page. The LinkLocations constructor fills each of its
 * lists once from the user or common shell folders, taking the Quick Launch lists from below the
 * AppData folders. internetShortcutUrl reads its file as INI text.
 */
#include "scan/link_locations.h"

#include <stdexcept>

#include "platform/shell_link.h"
#include "platform/text_codec.h"
#include "scan/shell_folders.h"
#include "scan/target_ini_file.h"

namespace kv::scan {
namespace {

constexpr std::string_view kQuickLaunch = "Microsoft\\Internet Explorer\\Quick Launch\\";

void collectLinks(const platform::FileOps& files, const std::string& folder, bool subfolders, unsigned ansiCodePage,
                  int depth, std::vector<LinkFile>& out) {
  const auto listing = files.list(folder);
  if (!listing) return;
  for (const auto& entry : listing.value()) {
    // out is shared through the recursion, so the cap limits the whole tree walked by one
    // readLinks call, not each subfolder.
    if (out.size() >= kMaxLinksPerFolder) return;
    if (entry.info.isDirectory()) {
      // Depth starts at 0, so subfolders are entered only while the depth is below kMaxLinkDepth.
      if (subfolders && depth < kMaxLinkDepth)
        collectLinks(files, folder + entry.name + "\\", true, ansiCodePage, depth + 1, out);
      continue;
    }
    if (!platform::endsWithNoCase(entry.name, ".lnk")) continue;
    // Our own reader parses the link on the scan thread: no hand-over to
    // the main thread, as a shell object would need.
    const auto link = platform::readShellLinkFile(files, folder + entry.name, ansiCodePage);
    // A link that cannot be read is still listed, with an empty target and empty arguments.
    out.push_back({folder, entry.name, link ? link->target : std::string(), link ? link->arguments : std::string()});
  }
}

}  // namespace

std::vector<LinkFile> readLinks(const platform::FileOps& files, const std::string& folder, bool subfolders,
                                unsigned ansiCodePage) {
  std::vector<LinkFile> out;
  collectLinks(files, folder, subfolders, ansiCodePage, 0, out);
  return out;
}

LinkLocations::LinkLocations(const platform::WindowsTarget& target, const RegistryScope& scope) {
  const platform::FileOps files(target.drives());
  // Each list gets the links of its folders in folder order, indexed by the enum value.
  const auto fill = [&](LinkList which, const std::vector<ShellFolder>& folders, std::string_view below) {
    auto& list = lists_[static_cast<std::size_t>(which)];
    for (const ShellFolder& folder : folders)
      for (auto& link : readLinks(files, folder.path + std::string(below), true, target.ansiCodePage()))
        list.push_back(std::move(link));
  };
  fill(LinkList::Desktop, userShellFolders(target, scope, "Desktop"), {});
  fill(LinkList::CommonDesktop, commonShellFolders(target, scope, "Common Desktop"), {});
  fill(LinkList::QuickLaunch, userShellFolders(target, scope, "AppData"), kQuickLaunch);
  fill(LinkList::CommonQuickLaunch, commonShellFolders(target, scope, "Common AppData"), kQuickLaunch);
  fill(LinkList::StartMenu, userShellFolders(target, scope, "Start Menu"), {});
  fill(LinkList::CommonStartMenu, commonShellFolders(target, scope, "Common Start Menu"), {});
  fill(LinkList::Programs, userShellFolders(target, scope, "Programs"), {});
  fill(LinkList::CommonPrograms, commonShellFolders(target, scope, "Common Programs"), {});
  fill(LinkList::Startup, userShellFolders(target, scope, "Startup"), {});
  fill(LinkList::CommonStartup, commonShellFolders(target, scope, "Common Startup"), {});
}

std::optional<std::string> internetShortcutUrl(const platform::WindowsTarget& target, std::string_view path) {
  std::optional<std::vector<rules::IniSection>> sections;
  try {
    sections = readTargetIniFile(target, path);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
  if (!sections) return std::nullopt;
  // Section names are compared case-insensitively; the first section holding the value wins.
  const auto valueOf = [&](std::string_view section, std::string_view name) -> std::optional<std::string> {
    for (const auto& entry : *sections)
      if (platform::equalsNoCase(entry.name, section))
        if (auto value = rules::findIniValue(entry, name)) return value;
    return std::nullopt;
  };
  // "URL" in [InternetShortcut] is preferred, and "BaseUrl" in [Default] is used only when it is
  // missing.
  if (auto url = valueOf("InternetShortcut", "URL")) return url;
  return valueOf("Default", "BaseUrl");
}

}  // namespace kv::scan
