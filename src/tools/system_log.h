// What every inspection list shares (startup entries, browser helpers,
// ActiveX controls, Winsock providers): one item class with the file it
// names, its snapshot line and its report lines, and one collection that
// builds a snapshot and the report section of the whole list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/target_files.h"

namespace kv::tools {

enum class TSystemLogLegitStatus { llsUnknown, llsGood, llsOpen, llsBad };
// Which registry view a list read the entry through.
enum class TSystemLogTargetOS { winBit32, winBit64 };

class TSystemLogItem {
 public:
  virtual ~TSystemLogItem() = default;

  std::string Filename;
  TSystemLogLegitStatus Legit = TSystemLogLegitStatus::llsUnknown;
  TSystemLogTargetOS TargetOS = TSystemLogTargetOS::winBit32;

  virtual bool IsHarmless() const { return Legit == TSystemLogLegitStatus::llsGood; }
  virtual bool IsActive() const { return true; }
  // The file size and digest are taken of: `Filename` unless a list resolves
  // it first.
  virtual std::string CompleteFilename(const TargetFiles&) const { return Filename; }
  virtual void SnapshotFields(std::vector<std::string>&) const {}
  virtual void ReportLines(std::vector<std::string>&, TargetFiles&) const {}

  // Computed once for the item's life.
  const std::string& ItemFile(const TargetFiles& files) const;
  std::int64_t Filesize(TargetFiles& files) const;
  std::string MD5(TargetFiles& files) const;

 private:
  mutable std::optional<std::string> file_;
  mutable std::optional<std::int64_t> size_;
  mutable std::optional<std::string> md5_;
};

// One item's snapshot fields as comma text: a field holding a blank (or any
// character of code 32 or below), a comma or a quote is quoted with its
// quotes doubled; any other field, the empty one too, stands as it is.
std::string SnapshotLine(const TSystemLogItem& item);

class TSystemLogCollection {
 public:
  virtual ~TSystemLogCollection() = default;

  virtual std::string LogListHeader() const { return "Log"; }

  std::size_t Count() const { return items_.size(); }
  TSystemLogItem& Item(std::size_t index) { return *items_.at(index); }
  const TSystemLogItem& Item(std::size_t index) const { return *items_.at(index); }
  void Clear() { items_.clear(); }

  std::vector<std::string> SnapshotLines() const;
  // The report lines of every item that passes the two filters, in order.
  std::vector<std::string> ReportLines(TargetFiles& files, bool skipHarmless, bool skipInactive) const;

  TSystemLogTargetOS TargetOS = TSystemLogTargetOS::winBit32;

 protected:
  // The item takes the collection's `TargetOS`.
  TSystemLogItem& AddItem(std::unique_ptr<TSystemLogItem> item);
  void RemoveItem(std::size_t index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index)); }

 private:
  std::vector<std::unique_ptr<TSystemLogItem>> items_;
};

}  // namespace kv::tools
