// The shortcut files the shortcut kinds search: ten lists built once per
// scan from the shell folders of every user and installation, each link
// read with its target and arguments.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"
#include "platform/windows_target.h"
#include "scan/registry_locations.h"

namespace kv::scan {

struct LinkFile {
  std::string folder;  // Windows path ending in a backslash
  std::string name;    // "Evil.lnk"
  std::string target;  // "" when the link cannot be read
  std::string arguments;
};

enum class LinkList : std::size_t {
  Desktop,
  CommonDesktop,
  QuickLaunch,
  CommonQuickLaunch,
  StartMenu,
  CommonStartMenu,
  Programs,
  CommonPrograms,
  Startup,
  CommonStartup,
};
inline constexpr std::size_t kLinkListCount = 10;

class LinkLocations {
 public:
  LinkLocations(const platform::WindowsTarget& target, const RegistryScope& scope);
  const std::vector<LinkFile>& list(LinkList which) const { return lists_[static_cast<std::size_t>(which)]; }

 private:
  std::array<std::vector<LinkFile>, kLinkListCount> lists_;
};

// A folder holds no more links than this for us; a subfolder deeper than
// kMaxLinkDepth below it is not searched.
inline constexpr std::size_t kMaxLinksPerFolder = 4096;
inline constexpr int kMaxLinkDepth = 8;

// Every "*.lnk" in `folder` (a Windows path ending in a backslash), and in
// its subfolders when asked; their 8-bit texts are in `ansiCodePage`.
std::vector<LinkFile> readLinks(const platform::FileOps& files, const std::string& folder, bool subfolders,
                                unsigned ansiCodePage);

// The "URL" value of an internet shortcut's "InternetShortcut" section, else
// "BaseUrl" of "Default"; nullopt when it has neither or cannot be read.
std::optional<std::string> internetShortcutUrl(const platform::WindowsTarget& target, std::string_view path);

}  // namespace kv::scan
