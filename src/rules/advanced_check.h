// The evaluation of an advanced parameter list for one file of the target,
// named by its Windows path ("C:\x\f.exe", or "C:\x\f.exe:name" for a
// stream); an empty path (the registry kinds) is a file that does not
// exist. Entries are taken in order and the list passes when every one
// holds. Beyond that:
// - an unknown keyword or a value that does not fit its keyword fails the
//   list and is logged, so nothing is removed on a condition nobody
//   understood;
// - what has no meaning offline (modunload, unload[module], close[handle],
//   askregreboot, silentregreboot, rescan) and the entries the program takes
//   itself (skipcount, build..., flagifnofile, flagfile) neither pass nor
//   fail: they are skipped with a log line;
// - msg[...] goes to the log, never to a dialog: msg[crit] fails the list,
//   msg[info] passes, and msg[warn] continues, since offline there is
//   nobody to ask;
// - inilinkbranch and targetbranch[link] move every later entry to the
//   file they name.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/drive_map.h"
#include "platform/file_ops.h"
#include "rules/advanced_environment.h"
#include "rules/target_facts.h"

namespace kv::rules {

class AdvancedChecker {
 public:
  using LogSink = std::function<void(std::string_view line)>;
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  explicit AdvancedChecker(platform::DriveMap drives = {});

  void setDriveMap(platform::DriveMap drives) { drives_ = std::move(drives); }
  void setTargetFacts(TargetFacts facts) { facts_ = std::move(facts); }
  void setLogSink(LogSink sink) { log_ = std::move(sink); }
  // The ages of files are counted against this clock (the system's unless set).
  void setClock(Clock clock) { clock_ = std::move(clock); }

  bool check(std::string_view winPath, std::string_view parameters);

  AdvancedEnvironment& environment() { return environment_; }
  const platform::DriveMap& drives() const { return drives_; }
  const TargetFacts& facts() const { return facts_; }
  std::chrono::system_clock::time_point now() const { return clock_(); }
  void log(std::string_view line) const;

 private:
  platform::DriveMap drives_;
  TargetFacts facts_;
  LogSink log_;
  Clock clock_;
  AdvancedEnvironment environment_;
};

// Upper-case MD5 of a whole file; nullopt when it cannot be read.
std::optional<std::string> fileMd5(const platform::FileOps& files, std::string_view winPath);

}  // namespace kv::rules
