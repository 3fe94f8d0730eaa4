// Registry-rule scan of a large synthetic installation, timed against full
// dumps of the same hives by reglookup and hivexml. Prints its figures; see README.md.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_run.h"
#include "bench_scan_host.h"
#include "platform/windows_target.h"
#include "hive_dump_timing.h"
#include "rules/placeholder_builder.h"
#include "rules/rule_file_processor.h"
#include "synthetic_installation.h"
#include "synthetic_rules.h"

namespace {

namespace fs = std::filesystem;
using namespace kv;
using Clock = std::chrono::steady_clock;

// Passed with the installation's shape to the rule writer.
constexpr std::size_t kMinRules = 10000;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// `setUp` and `scan` are timed apart; `rulesHit` counts distinct rules, not results.
struct ScanFigures {
  Clock::duration setUp{};
  Clock::duration scan{};
  std::size_t rulesEvaluated = 0;
  std::size_t results = 0;
  std::size_t rulesHit = 0;
  std::vector<std::string> problems;
};

// Set-up covers opening the target, building the placeholder tables and making the processor; only
// processFile counts as the scan.
ScanFigures scanRules(const fs::path& work, const fs::path& systemDrive, const fs::path& ruleFile) {
  ScanFigures figures;
  const auto setUpStart = Clock::now();
  const platform::WindowsTarget target({systemDrive, {}, "", work / "hive copies", true});
  const rules::PlaceholderTables tables = rules::buildPlaceholderTables(target);

  bench::BenchScanParts parts(target, tables);
  bench::BenchScanHost host(tables);
  rules::RuleFileProcessor processor(host, parts.evaluators, parts.plugins, {work / "data"});
  rules::TParseParams collectors;
  figures.setUp = Clock::now() - setUpStart;

  const auto scanStart = Clock::now();
  processor.processFile(ruleFile, &collectors, rules::RuleFileGroup::Spyware);
  figures.scan = Clock::now() - scanStart;

  figures.rulesEvaluated = host.rulesEvaluated;
  // The host is not read again, so its problem list is moved out.
  figures.problems = std::move(host.problems);
  figures.results = static_cast<std::size_t>(parts.results.Count());
  // A rule that yields several results is counted once, keyed by product and rule text.
  std::set<std::pair<std::string, std::string>> hitRules;
  for (int i = 0; i < parts.results.Count(); ++i)
    hitRules.emplace(parts.results.Items(i).FProduct, parts.results.Items(i).FRuleIDText);
  figures.rulesHit = hitRules.size();
  return figures;
}

int run(const fs::path& work) {
  const bench::InstallationShape shape;
  const fs::path systemDrive = work / "C";
  // The hives are written by a child, so this process's peak memory is the scan's.
  const bench::WrittenInstallation written = bench::writeInstallationInChild(systemDrive, shape);
  const auto& hives = written.hives;
  const bench::HiveCounts& total = written.total;

  const fs::path ruleFile = work / "Registry.tvi";
  const auto ruleCounts = bench::writeRegistryRules(ruleFile, shape, kMinRules);

  const ScanFigures scan = scanRules(work, systemDrive, ruleFile);
  // The dumps run after the scan, over the same hive files.
  const auto reglookup = bench::timeHiveDump("reglookup", hives);
  const auto hivexml = bench::timeHiveDump("hivexml", hives);

  const double scanSeconds = seconds(scan.scan);
  const double reglookupSeconds = seconds(reglookup);
  const double hivexmlSeconds = seconds(hivexml);
  const double hiveMiB = static_cast<double>(written.hiveBytes) / (1024.0 * 1024.0);
  const double peakMiB = bench::peakRssMiB();
  std::printf("installation     Windows 7 64-bit, %zu users, %zu hives, %.1f MiB (written in %.1f s)\n",
              bench::benchUsers().size(), hives.size(), static_cast<double>(written.hiveBytes) / (1024.0 * 1024.0),
              seconds(written.writeTime));
  std::printf("keys             %zu\n", total.keys);
  std::printf("values           %zu\n", total.values);
  std::printf("rules            %zu RegyKey and RegyValue rules in %zu products\n", ruleCounts.rules,
              ruleCounts.products);
  std::printf("rules evaluated  %zu\n", scan.rulesEvaluated);
  std::printf("hits             %zu results from %zu rules\n", scan.results, scan.rulesHit);
  std::printf("set-up           %.3f s (open the target, build the placeholder tables)\n", seconds(scan.setUp));
  std::printf("scan             %.3f s\n", scanSeconds);
  std::printf("rules per second %.0f\n", static_cast<double>(scan.rulesEvaluated) / scanSeconds);
  std::printf("reglookup        %.3f s (full dump of the %zu hives, output discarded)\n", reglookupSeconds,
              hives.size());
  std::printf("scan / reglookup %.2f\n", scanSeconds / reglookupSeconds);
  std::printf("hivexml          %.3f s (full XML dump of the %zu hives, output discarded)\n", hivexmlSeconds,
              hives.size());
  std::printf("scan / hivexml   %.2f\n", scanSeconds / hivexmlSeconds);
  std::printf("peak RSS         %.1f MiB (this process; the hives were written by a child)\n", peakMiB);
  // Subtracts the total hive size on the assumption that the scan maps the hives whole.
  std::printf("RSS over hives   %.1f MiB (peak RSS less the %.1f MiB of hives the scan maps)\n", peakMiB - hiveMiB,
              hiveMiB);

  // Success also needs every rule written to the file to have been evaluated.
  return bench::scanExitCode("registry_scan_bench", scan.problems, scan.rulesEvaluated == ruleCounts.rules);
}

}  // namespace

int main(int argc, char** argv) {
  // The shared runner makes the work folder, handles --keep and calls `run`.
  return kv::bench::runInWorkFolder(argc, argv, "registry_scan_bench",
                                    "usage: registry_scan_bench [--keep]\n"
                                    "Writes a large synthetic installation and a registry rule file into a temporary folder,\n"
                                    "scans it, times reglookup and hivexml dumps of the same hives and prints the figures.\n",
                                    run);
}
