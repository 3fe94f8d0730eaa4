// The internals check: six places of the target's registry and desktops
// searched for entries that name files which are no longer there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/internals_entry.h"
#include "tools/listed_files.h"
#include "tools/target_files.h"

namespace kv::tools {

// Refused start of a check or repair while one runs (the list's window keeps
// handling input while it works).
class InternalsBusy : public std::runtime_error {
 public:
  InternalsBusy() : std::runtime_error("the internals check or repair is already running") {}
};

// Held while a check or a repair runs; a second one throws InternalsBusy.
class InternalsRunGuard {
 public:
  explicit InternalsRunGuard(bool& running);
  ~InternalsRunGuard() { running_ = false; }
  InternalsRunGuard(const InternalsRunGuard&) = delete;
  InternalsRunGuard& operator=(const InternalsRunGuard&) = delete;

 private:
  bool& running_;
};

class TSysInternals {
 public:
  explicit TSysInternals(TargetFiles& files) : files_(files) {}

  // Called for every entry found, in check order.
  std::function<void(const TSysInternalsSet&)> OnFound;
  // Before each category: (step, step count).
  std::function<void(int, int)> OnStep;
  // For every entry examined: (its text, count, index). Also where the
  // window handles pending input.
  std::function<void(const std::string&, int, int)> OnProgress;
  // Why a category or a shortcut could not be examined (what and where).
  std::function<void(InternalsCategory, const std::string&)> OnError;

  // Runs the six checks in order; a failure in one ends that one only.
  // Returns every entry found. Throws InternalsBusy while a check or repair
  // runs.
  std::vector<TSysInternalsSet> Check();

  // Whether a check or a repair runs now.
  bool Running() const { return running_; }
  bool& RunningFlag() { return running_; }

 private:
  void checkAppPaths();
  void checkHelpFiles();
  void checkDesktopLinks();
  void checkRunEntries();
  void checkSharedDlls();
  void checkUninstall();
  void checkDesktop(platform::RegRoot root, const std::string& valueName);
  void found(TSysInternalsSet entry);
  void progress(const std::string& text, std::size_t count, std::size_t index);
  // The registry views a machine key is read in: the 32-bit view, and the
  // 64-bit one on a 64-bit installation when it shows another key.
  std::vector<platform::RegView> machineViews(std::string_view key) const;

  TargetFiles& files_;
  std::unique_ptr<ListedFiles> listed_;  // for one check: files change after it
  std::vector<TSysInternalsSet> found_;
  bool running_ = false;
};

}  // namespace kv::tools
