// The rows of the Immunize page: one per target of every immunizer, fed
// from the five lists of the "Includes" folder, and the runs over them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "immunize/immunizer.h"
#include "immunize/immunizer_entries.h"
#include "rules/tvs_clsids_list.h"
#include "rules/tvs_key_lists.h"

namespace kv::immunize {

// One row: an immunizer's target and the counts of its last run.
struct TImmunizer {
  TCustomImmunizer* Immunizer = nullptr;
  const TCustomImmunizerEntry* ImmunizerInfo = nullptr;
  int TargetIndex = 0;
  unsigned ProtectedCount = 0;
  unsigned UnprotectedCount = 0;
  unsigned TotalCount = 0;
  // Why the last run could not write what it had to; empty when it could.
  std::string Failure;

  std::string DisplayNameBrowser() const { return Immunizer->GetTargetName(TargetIndex); }
  std::string DisplayNameDetails() const { return Immunizer->GetTargetDetails(TargetIndex); }
  // The key of the row's check mark: browser name and details.
  std::string CheckMarkName() const { return DisplayNameBrowser() + DisplayNameDetails(); }
};

class TImmunizerList {
 public:
  // One immunizer of every entry; one whose construction throws is left
  // out, with the reason in Skipped().
  TImmunizerList(platform::WindowsTarget& target, const ImmunizeSettings& settings,
                 std::vector<TCustomImmunizerEntry> entries);
  TImmunizerList(const TImmunizerList&) = delete;
  TImmunizerList& operator=(const TImmunizerList&) = delete;

  // Reads the lists from "<programFolder>/Includes"; a missing list is
  // empty. Throws std::runtime_error naming a list that cannot be read.
  void LoadData(const std::filesystem::path& programFolder);
  // Takes the entries of the given products out of every list.
  void ApplyExcludedProducts(const std::vector<std::string>& products);
  // By browser name and details, without regard to case.
  void Sort();
  // The distinct browser names, sorted.
  std::vector<std::string> CollectBrowserNames() const;

  std::vector<TImmunizer>& Rows() { return rows_; }
  const std::vector<TImmunizer>& Rows() const { return rows_; }
  const std::vector<std::string>& Skipped() const { return skipped_; }

  // Runs the action on the row's target and keeps the counts in the row.
  static void RunImmunizer(TImmunizer& row, ImmunizeAction action);

  // (target, position, count) of every immunizer.
  std::function<void(int target, int position, int count)> OnProgress;

 private:
  void AssignData();

  std::vector<TCustomImmunizerEntry> entries_;
  std::vector<std::unique_ptr<TCustomImmunizer>> immunizers_;
  std::vector<TImmunizer> rows_;
  std::vector<std::string> skipped_;
  std::vector<std::string> excludedProducts_;
  rules::TTVSDomainList domains_;
  rules::TTVSCookieList cookies_;
  rules::TTVSURLBlackList urls_;
  rules::TTVSOperaPluginList operaPlugins_;
  rules::TTVSCLSIDsList clsids_;
};

}  // namespace kv::immunize
