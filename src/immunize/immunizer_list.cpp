/*
 * Builds one immunizer per entry and spreads each into one row per target. It loads the five .tvs
 * lists and gives each immunizer the list that matches its RequiredData, minus the entries of
 * excluded products. Rows keep raw pointers into immunizers_ and entries_, so neither vector may
 * change after construction. LoadData or ApplyExcludedProducts must run before the rows have any
 * items. RunImmunizer copies a row's counts in, runs one action and copies the counts back out.
 */
#include "immunize/immunizer_list.h"

#include <algorithm>
#include <exception>
#include <set>

#include "rules/ansi_case.h"

namespace kv::immunize {

namespace {

using Entries = std::vector<std::string>;

// Every list handed on as "key=product", the URL list's reversed lines
// turned back, without the entries of excluded products.
Entries keyEntries(const rules::TTVSList& list, const std::set<std::string, rules::AnsiNoCaseLess>& excluded) {
  Entries out;
  out.reserve(list.Count());
  for (std::size_t i = 0; i < list.Count(); ++i) {
    std::string product = list.GetEntryProduct(i);
    // The exclusion set compares without regard to case. For example, key "ads.example" with
    // product "Acme" becomes "ads.example=Acme" unless "acme" is excluded.
    if (excluded.contains(product)) continue;
    out.push_back(list.GetEntryKey(i) + "=" + product);
  }
  return out;
}

Entries plainEntries(const Entries& entries, const std::set<std::string, rules::AnsiNoCaseLess>& excluded) {
  Entries out;
  for (const auto& entry : entries)
    if (!excluded.contains(entryValue(entry))) out.push_back(entry);
  return out;
}

Entries reversedEntries(const Entries& entries) {
  Entries out;
  // Swaps name and value, so "b=a" becomes "a=b".
  for (const auto& entry : entries) out.push_back(entryValue(entry) + "=" + entryName(entry));
  return out;
}

}  // namespace

TImmunizerList::TImmunizerList(platform::WindowsTarget& target, const ImmunizeSettings& settings,
                               std::vector<TCustomImmunizerEntry> entries)
    : entries_(std::move(entries)) {
  for (const auto& info : entries_) {
    try {
      auto immunizer = info.create(target, settings);
      const int targets = immunizer->GetTargetCount();
      // The forwarder reads the list's OnProgress at each call, so that handler may be set after
      // construction; the immunizers are owned by this list and cannot outlive it.
      immunizer->OnProgress = [this](int t, int position, int count) {
        if (OnProgress) OnProgress(t, position, count);
      };
      // The raw pointer is taken before ownership moves; moving the unique_ptr leaves the object
      // where it is, so the pointer stays valid.
      for (int i = 0; i < targets; ++i) rows_.push_back(TImmunizer{immunizer.get(), &info, i});
      immunizers_.push_back(std::move(immunizer));
    } catch (const std::exception& e) {
      // A throw from create or from GetTargetCount lands here; the half-built immunizer is freed
      // and no row is added. The entry is recorded as "ClassName: message".
      skipped_.push_back(info.className + ": " + e.what());
    }
  }
}

void TImmunizerList::LoadData(const std::filesystem::path& programFolder) {
  const auto includes = programFolder / "Includes";
  domains_.LoadFromFile(includes / "Domains.tvs");
  domains_.CollapseEntries();
  domains_.CollapseUndoEntries();
  cookies_.LoadFromFile(includes / "Cookies.tvs");
  urls_.LoadFromFile(includes / "URL-Blacklist.tvs");
  operaPlugins_.LoadFromFile(includes / "OperaPlugins.tvs");
  clsids_.LoadFromFile(includes / "CLSIDs.tvs");
  AssignData();
}

void TImmunizerList::ApplyExcludedProducts(const std::vector<std::string>& products) {
  excludedProducts_ = products;
  AssignData();
}

void TImmunizerList::AssignData() {
  // The set is rebuilt from the stored products on every call, so ApplyExcludedProducts replaces
  // an earlier exclusion rather than adding to it.
  const std::set<std::string, rules::AnsiNoCaseLess> excluded(excludedProducts_.begin(), excludedProducts_.end());
  for (const auto& immunizer : immunizers_) {
    switch (immunizer->RequiredData()) {
      case TRequiredData::rfHosts:
      case TRequiredData::rfDomains:
        // The hosts immunizer and the domain immunizers get the same domain list.
        immunizer->AssignItems(keyEntries(domains_, excluded), domains_.UndoList());
        break;
      case TRequiredData::rfIPs:
        immunizer->AssignItems(plainEntries(domains_.IPList(), excluded), domains_.IPUndoList());
        break;
      case TRequiredData::rfCookieDomains:
        immunizer->AssignItems(keyEntries(cookies_, excluded), cookies_.UndoList());
        break;
      case TRequiredData::rfPluginFilenames:
        immunizer->AssignItems(keyEntries(operaPlugins_, excluded), operaPlugins_.UndoList());
        break;
      case TRequiredData::rfPluginGUIDs:
        // Plugin GUIDs come with no undo list.
        immunizer->AssignItems(keyEntries(clsids_, excluded), {});
        break;
      case TRequiredData::rfURLs:
        immunizer->AssignItems(keyEntries(urls_, excluded), reversedEntries(urls_.UndoList()));
        break;
    }
  }
  // Only the totals are refreshed; the protected and unprotected counts of earlier runs stay until
  // the next run.
  for (auto& row : rows_) row.TotalCount = static_cast<unsigned>(row.Immunizer->GetItemCount());
}

void TImmunizerList::Sort() {
  // The sort is stable, so rows whose names differ only in case keep their construction order.
  std::stable_sort(rows_.begin(), rows_.end(), [](const TImmunizer& a, const TImmunizer& b) {
    return rules::lessAnsiNoCase(a.CheckMarkName(), b.CheckMarkName());
  });
}

std::vector<std::string> TImmunizerList::CollectBrowserNames() const {
  std::set<std::string, rules::AnsiNoCaseLess> names;
  for (const auto& row : rows_) names.insert(row.DisplayNameBrowser());
  // The set orders and merges names without regard to case; the first spelling inserted is the one
  // kept.
  return {names.begin(), names.end()};
}

void TImmunizerList::RunImmunizer(TImmunizer& row, ImmunizeAction action) {
  ImmunizeCounts counts{row.ProtectedCount, row.UnprotectedCount, row.TotalCount};
  switch (action) {
    case ImmunizeAction::check:
      row.Immunizer->Check(row.TargetIndex, counts);
      break;
    case ImmunizeAction::immunize:
      row.Immunizer->Immunize(row.TargetIndex, counts);
      break;
    case ImmunizeAction::undo:
      row.Immunizer->Undo(row.TargetIndex, counts);
      break;
  }
  row.ProtectedCount = counts.protectedCount;
  row.UnprotectedCount = counts.unprotectedCount;
  row.TotalCount = counts.total;
  // The failure is copied on every run, so a run without a failure clears the text left by an
  // earlier one.
  row.Failure = row.Immunizer->LastFailure();
}

}  // namespace kv::immunize
