/*
 * Helpers shared by discovery code: file queries through the target's file operations, and add,
 * which appends to the profile list the context refers to, so the const methods still change that
 * shared list.
 */
#include "browsers/discovery_context.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace kv::browsers {

bool DiscoveryContext::exists(std::string_view path) const {
  return files.info(path).ok();
}

bool DiscoveryContext::isFolder(std::string_view path) const {
  const auto info = files.info(path);
  return info.ok() && info.value().isDirectory();
}

std::vector<std::string> DiscoveryContext::subfolders(std::string_view folder) const {
  std::vector<std::string> names;
  const auto entries = files.list(folder);
  if (!entries) return names;
  for (const auto& entry : entries.value()) {
    if (entry.info.isDirectory()) names.push_back(entry.name);
  }
  // Folded comparison gives one order whatever the case, e.g. "default" before "Profile 1".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return platform::foldCase(a) < platform::foldCase(b);
  });
  return names;
}

bool DiscoveryContext::add(TBrowserProfile profile) const {
  // Same type and same location ignoring case count as one profile; the first one added stays.
  const bool known = std::any_of(profiles.begin(), profiles.end(), [&](const TBrowserProfile& p) {
    return p.BrowserType == profile.BrowserType && platform::equalsNoCase(p.ProfileLocation, profile.ProfileLocation);
  });
  if (known) return false;
  profiles.push_back(std::move(profile));
  return true;
}

std::string withSlash(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

}  // namespace kv::browsers
