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

 private:
  platform::FileOps files_;
  BrowserSet browsers_;
  std::vector<std::string> log_;
  std::vector<TBrowserProfile> profiles_;
};

}  // namespace kv::browsers
