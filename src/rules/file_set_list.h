// The file-set list: what a scan covers. The built-in spyware group, one set
// per ".tvi" file, the built-in usage-track group, one set per ".uti" file,
// with their check marks, check rules, durations and hints.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ansi_case.h"
#include "rules/include_file_list.h"

namespace kv::rules {

enum class FileSetKind { SpywareGroup, SpywareFile, UsageTrackGroup, UsageTrackFile };

struct FileSet {
  std::string caption;
  std::string description;
  int checks = 0;
  bool checked = true;
  int indent = 0;
  FileSetKind kind = FileSetKind::SpywareGroup;
  double duration = 0;  // of the last scan, in days
  std::optional<TIncludeFileItem> item;
  // The hidden "Checksum" column: the real checksum, or "-" when the header
  // does not carry it (a foreign or changed file). Empty for the groups.
  std::string checksum;

  bool isForeign() const { return checksum == "-"; }
};

// Check marks and durations as kept between runs, keyed by caption.
struct FileSetState {
  std::map<std::string, bool, AnsiNoCaseLess> marks;
  std::map<std::string, double, AnsiNoCaseLess> durations;
};

// What the scan receives for the checked sets, in list order.
struct ScanSelection {
  int checks = 0;
  double estimate = 0;                                 // days
  std::vector<std::filesystem::path> spywareFiles;     // existing ".tvi" files
  std::vector<std::filesystem::path> usageTrackFiles;  // existing ".uti" files
  // Whether the built-in groups are checked.
  bool spywareGroup = false;
  bool usageTrackGroup = false;
};

class FileSetList {
 public:
  // Asked before a foreign set is checked; false unchecks it again.
  using ConfirmForeign = std::function<bool(const std::string& question)>;

  // Builds the list from the catalogue; descriptions in `languageName`.
  void rebuild(const TIncludeFileList& catalogue, std::string_view languageName);
  // Marks default to checked except the usage-track group, the registry
  // group and "Tracks.uti"; durations default to 0.
  void restoreState(const FileSetState& saved);
  FileSetState saveState() const;

  // A change by the user, with the check rules applied.
  void setChecked(std::size_t index, bool checked, const ConfirmForeign& confirm);
  // Stores a scan duration for the first set of that caption.
  void storeDuration(std::string_view caption, double days);

  std::string hint(std::size_t index) const;
  ScanSelection selection() const;
  const std::vector<FileSet>& items() const { return sets_; }

 private:
  std::vector<FileSet> sets_;
};

// A duration in days as "mm:ss".
std::string formatMinutesSeconds(double days);

}  // namespace kv::rules
