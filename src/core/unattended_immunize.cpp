/*
 * Runs one immunize action over the immunizer list without a window. Settings and the hosts choice
 * come from tweaks, the list loads its data from the program folder, drops excluded products and
 * is sorted. Only then are the check marks read and written back, one flag per row in that order.
 * After that the rows run and the table is printed. A row's failure only produces a warning; only
 * a failure to load the data changes the exit code.
 */
#include "core/unattended_immunize.h"

#include <exception>
#include <iomanip>

#include "config/tweaks.h"
#include "core/exit_codes.h"
#include "core/immunization_marks.h"
#include "immunize/immunize_settings.h"
#include "immunize/immunizer_entries.h"
#include "immunize/immunizer_list.h"

namespace kv::core {

namespace {

// Tab-separated, one line per row; the sums include unchecked rows. `checked` needs at least one
// flag per row.
void printTable(const std::vector<immunize::TImmunizer>& rows, const std::vector<bool>& checked, std::ostream& out) {
  out << "Profile\tUnprotected\tProtected\tTotal\n";
  unsigned unprotectedSum = 0, protectedSum = 0, totalSum = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    out << (checked[i] ? "" : "(unchecked) ") << row.DisplayNameBrowser() << ": " << row.DisplayNameDetails()
        << "\t" << row.UnprotectedCount << "\t" << row.ProtectedCount << "\t" << row.TotalCount << "\n";
    unprotectedSum += row.UnprotectedCount;
    protectedSum += row.ProtectedCount;
    totalSum += row.TotalCount;
  }
  out << "Unprotected: " << unprotectedSum << "\nProtected: " << protectedSum << "\nTotal: " << totalSum << "\n";
}

}  // namespace

int runUnattendedImmunize(Session& s, immunize::ImmunizeAction action, bool debugLog, std::ostream& out,
                          std::ostream& err) {
  const config::TTweaks tweaks(*s.productKey, s.executable.filename().string());
  const auto settings = immunize::settingsFromTweaks(tweaks, s.folders.data / "Logs" / "immudebug.log", debugLog);
  // The hosts immunizer joins the list only when the target and the "ImmunizeHostsOn2000" tweak
  // allow it.
  const bool withHosts = immunize::hostsImmunizerAllowed(*s.target, tweaks.TweakBool("ImmunizeHostsOn2000", false));
  immunize::TImmunizerList list(*s.target, settings, immunize::immunizerEntries(withHosts));
  // Entries the list left out are named but do not stop the run.
  for (const auto& skipped : list.Skipped()) err << "warning: left out: " << skipped << "\n";
  try {
    list.LoadData(s.programFolder);
  } catch (const std::exception& e) {
    err << "tarvexkv: no immunization: " << e.what() << "\n";
    // Without data no row runs and no table is printed.
    return kExitFailed;
  }
  list.ApplyExcludedProducts(s.exclusions[rules::ExclusionFile::Bots]);
  list.Sort();

  const auto marksFile = s.folders.data / kImmunizationMarksFile;
  auto& rows = list.Rows();
  // The marks are read after Sort because the flags are taken by row position.
  const auto checked = readImmunizationMarks(marksFile, rows);
  try {
    // Writing the marks back is not needed for this run, so a failure is only a warning.
    writeImmunizationMarks(marksFile, rows, checked);
  } catch (const std::exception& e) {
    err << "warning: " << e.what() << "\n";
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A check counts every row; immunize and undo change only checked ones.
    if (action != immunize::ImmunizeAction::check && !checked[i]) continue;
    try {
      // A thrown error becomes the row's Failure; a row may also set Failure without throwing, so
      // both are reported below.
      immunize::TImmunizerList::RunImmunizer(rows[i], action);
    } catch (const std::exception& e) {
      rows[i].Failure = e.what();
    }
    if (!rows[i].Failure.empty())
      err << "warning: " << rows[i].DisplayNameBrowser() << ": " << rows[i].DisplayNameDetails() << ": "
          << rows[i].Failure << "\n";
  }
  printTable(rows, checked, out);
  // Clean even when rows failed; their failures are only on `err`.
  return kExitClean;
}

}  // namespace kv::core
