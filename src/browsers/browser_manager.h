// Finds every browser profile of every user of the target. Discovery runs
// in the constructor, on the caller's thread; each section (Internet
// Explorer, Opera, the Mozilla family, the Chromium family) writes what it
// probed and found to the detection log, and a fault in one section ends
// only that section. Every profile found is then loaded: its stores hold
// the items of the browser's files.
#pragma once

#include <string>
#include <vector>

#include "browsers/browser_types.h"
#include "platform/file_ops.h"
#include "platform/registry.h"
#include "platform/windows_target.h"

namespace kv::browsers {

class TBrowserManager {
 public:
  explicit TBrowserManager(const platform::WindowsTarget& target, BrowserSet browsers = DefaultBrowserSet);

  // Lines begin with ". " for a probe, "+ " for an added profile, "- " for
  // a failed step and "i " for information.
  const std::vector<std::string>& FLog() const { return log_; }
  std::vector<TBrowserProfile>& FProfiles() { return profiles_; }
  const std::vector<TBrowserProfile>& FProfiles() const { return profiles_; }
  BrowserSet FBrowsers() const { return browsers_; }
  const std::vector<std::string>& FBrowserPages() const { return pages_; }

  // Keeps the page list (lines "0|HKEY_CURRENT_USER\...\Start Page") and
  // reads the pages of every Internet Explorer profile from `registry`,
  // each user's own values from that user's hive.
  void LoadPages(const platform::Registry& registry, std::vector<std::string> pageList);

 private:
  platform::FileOps files_;
  BrowserSet browsers_;
  std::vector<std::string> log_;
  std::vector<TBrowserProfile> profiles_;
  std::vector<std::string> pages_;
};

}  // namespace kv::browsers
