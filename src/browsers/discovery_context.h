// What each part of browser discovery works with: the target's registry and
// files, its users, the browsers searched for, and the detection log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "browsers/browser_types.h"
#include "platform/file_ops.h"
#include "platform/registry.h"

namespace kv::browsers {

// One user of the target, with the folders browsers keep their data in.
struct BrowserUser {
  std::string sid;
  std::string name;
  std::string profileFolder;  // "C:\Users\Bob"
  // Per-user application data, roaming and local, each with a trailing
  // "\"; empty when none was found.
  std::string roamingRoot;
  std::string localRoot;
};

struct DiscoveryContext {
  const platform::Registry& registry;
  const platform::FileOps& files;
  BrowserSet browsers;
  std::vector<BrowserUser> users;
  // The user who plays the current user (an index into users), or -1.
  int currentUser = -1;
  // "C:\Program Files\", and the 32-bit one on a 64-bit target.
  std::vector<std::string> programFolders;
  std::vector<std::string>& log;
  std::vector<TBrowserProfile>& profiles;

  bool exists(std::string_view path) const;
  bool isFolder(std::string_view path) const;
  // Names of the subfolders of `folder`, sorted without regard to case.
  std::vector<std::string> subfolders(std::string_view folder) const;
  void note(std::string line) const { log.push_back(std::move(line)); }
  // Adds the profile unless one with the same location and type is there.
  bool add(TBrowserProfile profile) const;
};

// `path` with a trailing "\" (unless empty).
std::string withSlash(std::string path);

}  // namespace kv::browsers
