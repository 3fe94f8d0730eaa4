// The browser helper objects registered for Internet Explorer and the
// ActiveX controls of the code store, of every installation and both views
// of a 64-bit target, each matched with the class-ID database. Both can be
// disabled, enabled again and removed; every change is backed up into the
// recovery store first and an entry takes its new state only after success.
#pragma once

#include <string>

#include "rules/clsid_database.h"
#include "tools/registry_edit.h"
#include "tools/system_log.h"

namespace kv::tools {

inline constexpr std::string_view kBhoKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
inline constexpr std::string_view kCodeStoreKey = "SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units";
inline constexpr std::string_view kCodeStoreDisabledKey =
    "SOFTWARE\\Microsoft\\Code Store Database\\Disabled Distribution Units";
// Marks a disabled helper's library; the first is written, both are read.
inline constexpr std::string_view kBhoDisabledMark = "__BHODemonDisabled";
inline constexpr std::string_view kOwnDisabledMark = "__TarvexKVDisabled";

// What the two lists share: a class ID, its class key and its library.
class TCLSIDEntry : public TSystemLogItem {
 public:
  std::string CLSID;
  std::string CLSIDCaption;
  // The caption with a "@file,-id" string resource put in, kept for the
  // entry's life; empty when the caption names none.
  std::string ResolvedCaption;
  std::string RegistryKey;         // the list's key, with the installation prefix
  std::string RegistryKeyClasses;  // "\...SOFTWARE\Classes\CLSID"
  platform::RegView View = platform::RegView::View32;
  std::string ViewMark;
  const rules::TCLSIDItem* CLSIDDBInfo = nullptr;

  void SnapshotFields(std::vector<std::string>& out) const override;
  virtual std::string Caption() const = 0;
  // The class key of `CLSID`.
  std::string ClassKey() const { return RegistryKeyClasses + "\\" + CLSID; }

 protected:
  // "%18s: %18s" lines of the file the entry names.
  void FileAttributeLines(std::vector<std::string>& out, TargetFiles& files) const;
  void DatabaseLines(std::vector<std::string>& out) const;
};

class TBHOItem : public TCLSIDEntry {
 public:
  std::string BHOCaption;
  bool Enabled = false;
  // The class key's "InprocServer32" default value as stored.
  std::uint32_t FilenameType = platform::REG_SZ_T;

  std::string Caption() const override {
    return !ResolvedCaption.empty() ? ResolvedCaption : BHOCaption.empty() ? CLSIDCaption : BHOCaption;
  }
  bool IsHarmless() const override;
  bool IsActive() const override { return Enabled; }
  std::string CompleteFilename(const TargetFiles& files) const override;
  void ReportLines(std::vector<std::string>& out, TargetFiles& files) const override;
  // The library without a disabled mark.
  std::string UnmarkedFilename() const;
};

class TDPFItem : public TCLSIDEntry {
 public:
  std::string DPFCaption;
  std::string Codebase;
  std::string InstallerFile;
  std::string RegistryKeyDisabled;
  bool Enabled = true;

  std::string Caption() const override {
    return !ResolvedCaption.empty() ? ResolvedCaption : DPFCaption.empty() ? CLSIDCaption : DPFCaption;
  }
  bool IsActive() const override { return Enabled; }
  std::string CompleteFilename(const TargetFiles& files) const override;
  void ReportLines(std::vector<std::string>& out, TargetFiles& files) const override;
  std::string OwnKey() const { return (Enabled ? RegistryKey : RegistryKeyDisabled) + "\\" + CLSID; }
};

class TBHOList : public TSystemLogCollection {
 public:
  std::string LogListHeader() const override { return "Browser helper object list"; }
  TBHOItem& operator[](std::size_t index) { return static_cast<TBHOItem&>(Item(index)); }
  const TBHOItem& operator[](std::size_t index) const { return static_cast<const TBHOItem&>(Item(index)); }
  void Add(std::unique_ptr<TBHOItem> item) { AddItem(std::move(item)); }
};

class TDPFList : public TSystemLogCollection {
 public:
  std::string LogListHeader() const override { return "ActiveX list"; }
  TDPFItem& operator[](std::size_t index) { return static_cast<TDPFItem&>(Item(index)); }
  const TDPFItem& operator[](std::size_t index) const { return static_cast<const TDPFItem&>(Item(index)); }
  void Add(std::unique_ptr<TDPFItem> item) { AddItem(std::move(item)); }
};

class TCLSIDManager {
 public:
  // `database` may be null (no "CLSIDs.tvs"): nothing is then known.
  TCLSIDManager(TargetFiles& files, const rules::TCLSIDList* database) : files_(files), database_(database) {}

  TBHOList& BHOs() { return bhos_; }
  TDPFList& DPFs() { return dpfs_; }
  // Rebuilds both lists.
  void Refresh();

  // Writes the helper's library with or without the disabled mark, keeping
  // the value's type; the mark is never doubled.
  ToolChange SetBHOEnabled(platform::WindowsTarget& target, const ToolBackups& backups, std::size_t index,
                           bool enabled);
  // Deletes the helper's key with its subkeys; the class key stays.
  ToolChange RemoveBHO(platform::WindowsTarget& target, const ToolBackups& backups, std::size_t index);
  // Moves the control's key with everything below it between the enabled
  // and the disabled store; refused when the destination exists.
  ToolChange SetDPFEnabled(platform::WindowsTarget& target, const ToolBackups& backups, std::size_t index,
                           bool enabled);
  ToolChange RemoveDPF(platform::WindowsTarget& target, const ToolBackups& backups, std::size_t index);

 private:
  TargetFiles& files_;
  const rules::TCLSIDList* database_;
  TBHOList bhos_;
  TDPFList dpfs_;
};

}  // namespace kv::tools
