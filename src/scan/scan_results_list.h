// The result items of one scan, in the order they were added, with the
// scan's times and what the reports need to describe the program.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "scan/report_format.h"
#include "scan/scan_result.h"

namespace kv::scan {

class TMyScanResultsList {
 public:
  // A new empty item at the end (status srsNone). The reference stays valid
  // until the item is deleted or the list is cleared.
  TMyScanResult& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TMyScanResult& Items(int index) { return *items_.at(static_cast<std::size_t>(index)); }
  const TMyScanResult& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
  // Removes a rejected item; false when it is not in the list.
  bool Delete(const TMyScanResult& item);
  void Clear() { items_.clear(); }

  // Text, HTML or XML report of every item, the program's file list
  // appended.
  std::vector<std::string> ExportResults(ReportFormat format, const ReportOptions& options = {}) const;

  std::chrono::system_clock::time_point StartTime{};
  std::chrono::system_clock::time_point EndTime{};
  // EndTime - StartTime at a normal end; zero otherwise.
  std::chrono::milliseconds Duration{0};
  TMyExportParameters ExportParameters;
  // File names (without folder) of the rule files checked in the file-set
  // list: these get the in-use mark in the file list.
  std::vector<std::string> UsedRuleFiles;

 private:
  std::vector<std::unique_ptr<TMyScanResult>> items_;
};

}  // namespace kv::scan
