// The installed programs the target's Uninstall keys record, of every
// installation and, on a 64-bit one, of both registry views, and those each
// user installed for themselves; an entry can be deleted, backed up first.
#pragma once

#include <cstdint>
#include <string>

#include "tools/registry_edit.h"
#include "tools/system_log.h"

namespace kv::tools {

class TUninstallItem : public TSystemLogItem {
 public:
  std::string Key;       // the subkey's name
  std::string Prefix;    // "" for the target, "PE_D\" for a further installation
  // "32-bit" or "64-bit" on a target with both views; only the 32-bit
  // programs are marked in the report, as Windows lists them apart.
  std::string ViewMark;
  // The user hive (below HKEY_USERS) of a per-user entry; empty for the
  // machine's.
  std::string User;
  // The entry's own key, as it was read.
  RegistryPlace Place;
  std::string UninstallString, DisplayIcon, DisplayNameText, DisplayVersion, Comments, Contact, HelpLink,
      HelpTelephone, InstallDate, InstallLocation, InstallSource, Publisher, Readme, Size, URLInfoAbout;
  std::uint32_t EstimatedSize = 0, Language = 0, NoModify = 0, NoRemover = 0, NoRepair = 0, SystemComponent = 0,
                TSAware = 0, Version = 0, VersionMajor = 0, VersionMinor = 0, WindowsInstaller = 0;

  // The file whose icon the entry shows: `DisplayIcon` when it names an
  // existing file as written; an icon index after a comma makes it name
  // none. Empty when there is no icon.
  std::string IconFile(const TargetFiles& files) const;

  void SnapshotFields(std::vector<std::string>& out) const override;
  void ReportLines(std::vector<std::string>& out, TargetFiles& files) const override;
};

class TUninstallList : public TSystemLogCollection {
 public:
  explicit TUninstallList(TargetFiles& files) : files_(files) {}

  std::string LogListHeader() const override { return "Uninstall list"; }
  std::size_t Refresh();

  const TUninstallItem& operator[](std::size_t index) const { return static_cast<const TUninstallItem&>(Item(index)); }

  // Deletes the entry's key with its subkeys, backed up into the recovery
  // store first; the entry leaves the list only when that worked. An entry
  // without a key name, a key that is gone or a hive that cannot be
  // written is refused with the reason, and nothing changes.
  ToolChange Delete(std::size_t index, platform::WindowsTarget& target, const ToolBackups& backups);

 private:
  TargetFiles& files_;
};

}  // namespace kv::tools
