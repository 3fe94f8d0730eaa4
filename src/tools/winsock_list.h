// The Winsock providers of the target: its transport catalogue (the packed
// catalogue items) and its name-space catalogue, each entry matched with the
// provider database. Providers are only shown.
#pragma once

#include <string>

#include "rules/lsp_database.h"
#include "tools/item_file.h"
#include "tools/system_log.h"

namespace kv::tools {

enum class TDriverType { dtProtocol, dtNSProvider };

inline constexpr std::string_view kWinsockParameters = "\\SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters";

class TLSPItem : public TSystemLogItem {
 public:
  TDriverType DriverType = TDriverType::dtProtocol;
  int IntID = 0;  // position in its catalogue, from 0
  // Read from the catalogue of 64-bit programs of a 64-bit target.
  bool Catalog64 = false;
  std::string Description;
  std::string GUIDString;
  std::string ControlSet = "CurrentControlSet";
  std::string RegistryKey;
  const rules::TLSPLibraryItem* DBInfo = nullptr;

  bool IsHarmless() const override;
  std::string CompleteFilename(const TargetFiles& files) const override;
  void SnapshotFields(std::vector<std::string>& out) const override;
  void ReportLines(std::vector<std::string>& out, TargetFiles& files) const override;
};

class TLSPList : public TSystemLogCollection {
 public:
  // `database` may be null (no "LSP.tvs"): nothing is then known.
  TLSPList(TargetFiles& files, const rules::TLSPLibraryList* database) : files_(files), database_(database) {}

  std::string LogListHeader() const override { return "Winsock Layered Service Provider list"; }
  // Clears and rebuilds the list from the target's catalogues; one that
  // cannot be read gives no entries.
  std::size_t Refresh();

  const TLSPItem& operator[](std::size_t index) const { return static_cast<const TLSPItem&>(Item(index)); }

 private:
  TargetFiles& files_;
  const rules::TLSPLibraryList* database_;
};

}  // namespace kv::tools
