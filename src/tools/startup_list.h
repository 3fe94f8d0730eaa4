// The startup list: everything the target starts by itself, from every run
// key of the machine (both registry views of a 64-bit target, each marked)
// and of every user hive, the startup folders, the disabled-startup store,
// Winlogon and the fixed values.
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "platform/reg_types.h"
#include "tools/item_file.h"
#include "tools/startup_places.h"
#include "tools/system_log.h"

namespace kv::tools {

class TStartupItem : public TSystemLogItem {
 public:
  std::string CommandLine;
  TStartupLocation Location = TStartupLocation::slLocalRun;
  TStartupStatus Status = TStartupStatus::ssActive;
  // Registry places: the key path below `RegRoot` (installation prefix or
  // user hive included); startup folders: the folder with a trailing "\".
  std::string Temp;
  // The user hive (user places), the further installation's prefix + "SYSTEM"
  // (its machine places), the folder (startup folders); empty for the
  // target's own machine places.
  std::string RegPrefix;
  platform::RegRoot RegRoot = platform::RegRoot::LocalMachine;
  platform::RegView View = platform::RegView::View32;
  std::uint32_t RegDataType = platform::REG_NONE_T;
  std::string Value;
  // The subkey a disabled-startup entry was read from.
  std::string StoreSubkey;
  // "32-bit" or "64-bit" for an entry of a 64-bit target's key that has
  // both views; empty otherwise.
  std::string ViewMark;
  // The user a user place belongs to, as the target names it.
  std::string LocationUser;
  // Whether `Filename` is there, missing, or on a drive this run cannot see.
  platform::PathState FileState = platform::PathState::Unknown;

  bool IsActive() const override { return Status == TStartupStatus::ssActive; }
  void SnapshotFields(std::vector<std::string>& out) const override;
  void ReportLines(std::vector<std::string>& out, TargetFiles& files) const override;

  // "HK_LM:Run", with the view mark when there is one.
  std::string LocationText() const;
  std::string DisplayName() const { return LocationText() + " " + Value; }
  bool IsRunKey() const { return Location <= TStartupLocation::slUserRunOnceEx; }
  // Only a file known to be gone may be offered for clean-up: one on a drive
  // this run cannot see is never taken for missing.
  bool FileMissing() const { return FileState == platform::PathState::Missing; }
};

using StartupLocationSet = std::bitset<kStartupLocationCount>;
// Locations 0 to 14: what the startup tool and the report ask for.
StartupLocationSet DefaultStartupLocations();
StartupLocationSet AllStartupLocations();

class TStartupList : public TSystemLogCollection {
 public:
  explicit TStartupList(TargetFiles& files) : files_(files) {}

  std::string LogListHeader() const override { return "Startup entries list"; }
  // A fixed-value place that is missing is listed anyway, disabled and
  // without a command.
  bool StoreEmptyData = true;

  // Clears and rebuilds the list; returns the number of entries.
  std::size_t Refresh(const StartupLocationSet& locations = DefaultStartupLocations());

  TStartupItem& operator[](std::size_t index) { return static_cast<TStartupItem&>(Item(index)); }
  const TStartupItem& operator[](std::size_t index) const { return static_cast<const TStartupItem&>(Item(index)); }
  void Remove(std::size_t index) { RemoveItem(index); }

  TargetFiles& Files() { return files_; }
  // The locations the last refresh read.
  const StartupLocationSet& Locations() const { return locations_; }

 private:
  TStartupItem& add(TStartupLocation location, TStartupStatus status);
  void readRunKeys();
  void readStartupFolders();
  void readDisabledStartup();
  void readIniFiles();
  void readFixedPlaces(const StartupLocationSet& locations);
  void readNotify();
  void resolve(TStartupItem& item, std::string_view sid);

  TargetFiles& files_;
  std::unique_ptr<ItemFileResolver> resolver_;
  StartupLocationSet locations_ = DefaultStartupLocations();
};

}  // namespace kv::tools
