// The shipped detection database (every rule file of data/Includes and the
// service list of data/Lists) over the large synthetic installation of the
// registry benchmark, timed against a full dump of the same hives by
// reglookup. Prints its figures; see README.md.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench_run.h"
#include "bench_scan_host.h"
#include "platform/host_files.h"
#include "platform/windows_target.h"
#include "hive_dump_timing.h"
#include "rules/list_file.h"
#include "rules/placeholder_builder.h"
#include "rules/rule_file_processor.h"
#include "scan/service_check.h"
#include "synthetic_installation.h"

namespace {

namespace fs = std::filesystem;
using namespace kv;
using Clock = std::chrono::steady_clock;

// The data root: rule files are listed from its Includes folder, and the service list is read from
// Lists/Services.tvs.
const fs::path kShippedData = KV_SHIPPED_DATA;

// Converts a steady_clock duration to fractional seconds for printing, e.g. 1500 ms gives 1.5.
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A rule file paired with the group that processFile receives for it.
struct RuleFile {
  fs::path path;
  rules::RuleFileGroup group;
};

// The shipped rule files in the order the program loads them: ".tvi" first.
std::vector<RuleFile> shippedRuleFiles() {
  std::vector<RuleFile> files;
  // The extensions are handled in this order, so every .tvi file comes before every .uti file.
  // Within one extension the paths are sorted, because directory_iterator yields entries in no set
  // order.
  for (const char* extension : {".tvi", ".uti"}) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(kShippedData / "Includes"))
      if (entry.path().extension() == extension) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found)
      files.push_back({path, extension == std::string(".tvi") ? rules::RuleFileGroup::Spyware : rules::RuleFileGroup::UsageTracks});
  }
  // Thrown when the folder holds neither extension, which would leave nothing to time.
  if (files.empty()) throw std::runtime_error("no rule files in " + (kShippedData / "Includes").string());
  return files;
}

struct ScanFigures {
  Clock::duration scan{};
  std::size_t rulesEvaluated = 0;
  std::size_t results = 0;
  std::size_t serviceResults = 0;
  std::vector<std::string> problems;
};

// Builds the target, the placeholder tables and the processor outside the timed span. It then
// times the service check followed by each rule file in the given order, and gathers counts and
// problem lines from the host and the service check.
ScanFigures scanShippedRules(const fs::path& work, const fs::path& systemDrive, const std::vector<RuleFile>& files) {
  // The service list goes into an Includes folder of its own, enciphered as shipped.
  const fs::path includes = work / "Includes";
  fs::create_directories(includes);
  platform::host::writeWholeFile(includes / "Services.tvs", rules::encodeListFile(platform::host::readWholeFile(
                                                                  kShippedData / "Lists" / "Services.tvs")));

  const platform::WindowsTarget target({systemDrive, {}, "", work / "hive copies", true});
  const rules::PlaceholderTables tables = rules::buildPlaceholderTables(target);
  bench::BenchScanParts parts(target, tables);
  bench::BenchScanHost host(tables);
  rules::RuleFileProcessor processor(host, parts.evaluators, parts.plugins, {work / "data"});
  rules::TParseParams collectors;

  ScanFigures figures;
  // The clock starts only after all setup, so writing Services.tvs and building the tables are not
  // part of the scan figure.
  const auto start = Clock::now();
  // The advanced check accepts every entry, and each status report is kept as a problem line of
  // the form "title: text".
  scan::ServiceCheckCalls calls{
      .advancedCheck = [](std::string_view, std::string_view) { return true; },
      .status = [&figures](const std::string& title, const std::string& text, scan::TMyScanResultStatus) {
        figures.problems.push_back(title + ": " + text);
      }};
  figures.serviceResults = static_cast<std::size_t>(scan::runServiceCheck(parts.context, includes, calls));
  // Every file shares one collectors object and is processed with its own group.
  for (const RuleFile& file : files) processor.processFile(file.path, &collectors, file.group);
  figures.scan = Clock::now() - start;

  figures.rulesEvaluated = host.rulesEvaluated;
  figures.results = static_cast<std::size_t>(parts.results.Count());
  // Host problems follow the service-check ones; moving them leaves host.problems unusable, and it
  // is not read again.
  for (std::string& problem : host.problems) figures.problems.push_back(std::move(problem));
  return figures;
}

int run(const fs::path& work) {
  const std::vector<RuleFile> files = shippedRuleFiles();
  const fs::path systemDrive = work / "C";
  // The hives are written by a forked child, so the peak RSS printed at the end covers this
  // process.
  const auto written = bench::writeInstallationInChild(systemDrive, bench::InstallationShape{});
  const auto& hives = written.hives;
  const ScanFigures scan = scanShippedRules(work, systemDrive, files);
  // The dump runs after the scan over the same hive list, so both figures cover identical files.
  const auto reglookup = bench::timeHiveDump("reglookup", hives);

  const double scanSeconds = seconds(scan.scan);
  const double reglookupSeconds = seconds(reglookup);
  std::printf("installation     the registry benchmark's: %zu hives, %zu keys, %zu values (written in %.1f s)\n",
              hives.size(), written.total.keys, written.total.values, seconds(written.writeTime));
  std::printf("rule files       ");
  for (const RuleFile& file : files) std::printf("%s ", file.path.filename().string().c_str());
  std::printf("and Lists/Services.tvs\n");
  std::printf("rules evaluated  %zu\n", scan.rulesEvaluated);
  std::printf("hits             %zu results, %zu of them services (the installation is clean)\n", scan.results,
              scan.serviceResults);
  std::printf("scan             %.3f s (service check and every rule file)\n", scanSeconds);
  // Evaluated rules divided by scan seconds, e.g. 200000 rules in 0.5 s prints 400000.
  std::printf("rules per second %.0f\n", static_cast<double>(scan.rulesEvaluated) / scanSeconds);
  std::printf("reglookup        %.3f s (full dump of the %zu hives, output discarded)\n", reglookupSeconds, hives.size());
  // A ratio above 1 means the scan took longer than the dump.
  std::printf("scan / reglookup %.2f\n", scanSeconds / reglookupSeconds);
  std::printf("peak RSS         %.1f MiB (this process; the hives were written by a child)\n", bench::peakRssMiB());
  // The last argument is false when no rule was evaluated; scanExitCode receives it along with the
  // collected problems.
  return bench::scanExitCode("shipped_rules_bench", scan.problems, scan.rulesEvaluated > 0);
}

constexpr std::string_view kUsage =
    "usage: shipped_rules_bench [--keep]\n"
    "Writes the registry benchmark's synthetic installation into a temporary folder, runs the\n"
    "shipped rule files and service list over it, times a reglookup dump of the same hives and\n"
    "prints the figures.\n";

}  // namespace

// The process exit code is whatever runInWorkFolder returns; run is handed to it as the benchmark
// body, together with kUsage.
int main(int argc, char** argv) { return kv::bench::runInWorkFolder(argc, argv, "shipped_rules_bench", kUsage, run); }
