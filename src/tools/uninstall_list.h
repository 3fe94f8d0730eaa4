// The installed programs the target's Uninstall keys record, of every
// installation and, on a 64-bit one, of both registry views.
#pragma once

#include <cstdint>
#include <string>

#include "tools/system_log.h"

namespace kv::tools {

class TUninstallItem : public TSystemLogItem {
 public:
  std::string Key;       // the subkey's name
  std::string Prefix;    // "" for the target, "PE_D\" for a further installation
  // "32-bit" or "64-bit" on a target with both views; only the 32-bit
  // programs are marked in the report, as Windows lists them apart.
  std::string ViewMark;
  std::string UninstallString, DisplayIcon, DisplayNameText, DisplayVersion, Comments, Contact, HelpLink,
      HelpTelephone, InstallDate, InstallLocation, InstallSource, Publisher, Readme, Size, URLInfoAbout;
  std::uint32_t EstimatedSize = 0, Language = 0, NoModify = 0, NoRemover = 0, NoRepair = 0, SystemComponent = 0,
                TSAware = 0, Version = 0, VersionMajor = 0, VersionMinor = 0, WindowsInstaller = 0;

  void SnapshotFields(std::vector<std::string>& out) const override;
  void ReportLines(std::vector<std::string>& out, TargetFiles& files) const override;
};

class TUninstallList : public TSystemLogCollection {
 public:
  explicit TUninstallList(TargetFiles& files) : files_(files) {}

  std::string LogListHeader() const override { return "Uninstall list"; }
  std::size_t Refresh();

  const TUninstallItem& operator[](std::size_t index) const { return static_cast<const TUninstallItem&>(Item(index)); }

 private:
  TargetFiles& files_;
};

}  // namespace kv::tools
