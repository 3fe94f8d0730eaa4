// The services of every control set of the target and of every further
// installation: one entry per key below a control set's "Services", with the
// size and MD5 of the program or driver it starts.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/item_file.h"
#include "tools/system_log.h"

namespace kv::tools {

enum class TControlSetType { cstCurrent, cstDefault, cstFailed, cstLastKnownGood };

class TServiceEntry : public TSystemLogItem {
 public:
  std::string ControlSet;  // "CurrentControlSet" or "ControlSet001"
  std::set<TControlSetType> ControlSetStatus;
  std::string RegistryKey;   // the service's key name
  std::string RegistryPath;  // "HKEY_LOCAL_MACHINE\SYSTEM\ControlSet001\Services"
  std::string DisplayName;
  std::string Description;
  std::string ObjectName;
  std::uint32_t ErrorControl = 0;
  std::uint32_t Start = 0;
  std::uint32_t SType = 0;
  std::vector<std::string> DependOnGroup;
  std::vector<std::string> DependOnService;
  // The file ImagePath names, found on the target's drives by the list.
  std::string ResolvedFile;

  bool IsActive() const override { return ControlSet == "CurrentControlSet"; }
  std::string CompleteFilename(const TargetFiles&) const override { return ResolvedFile; }
  void SnapshotFields(std::vector<std::string>& out) const override;
  void ReportLines(std::vector<std::string>& out, TargetFiles& files) const override;
};

class TServiceList : public TSystemLogCollection {
 public:
  explicit TServiceList(TargetFiles& files) : files_(files) {}

  std::string LogListHeader() const override { return "System Services"; }
  // Clears and rebuilds the list; a key that cannot be read gives nothing.
  std::size_t Refresh();

  const TServiceEntry& operator[](std::size_t index) const { return static_cast<const TServiceEntry&>(Item(index)); }

 private:
  void addControlSet(const std::string& systemKey, const std::string& name, const std::set<TControlSetType>& status,
                     ItemFileResolver& resolver);

  TargetFiles& files_;
};

// "svchost" in the system folder without its extension is how services
// name it; the file has one.
std::string ServiceImageFile(std::string_view imagePath);

}  // namespace kv::tools
