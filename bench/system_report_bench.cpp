// The full system report of a large synthetic installation with many
// startup entries, browser helpers and ActiveX controls over five users,
// timed against a full dump of the same hives by reglookup. Prints its
// figures; see README.md.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_run.h"
#include "hive_dump_timing.h"
#include "platform/windows_target.h"
#include "synthetic_installation.h"
#include "tools/clsid_lists.h"
#include "tools/system_report.h"
#include "tools/startup_list.h"
#include "tools/winsock_list.h"

namespace {

namespace fs = std::filesystem;
using namespace kv;
using Clock = std::chrono::steady_clock;
using platform::RegRoot;

// The number of Run values addEntries writes; the final check wants at least this many startup
// entries.
constexpr int kStartupEntries = 5000;
// The number of CLSIDs written, split between helpers and controls; the final check wants the two
// lists to sum to exactly this.
constexpr int kClassEntries = 2000;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Puts n in the first and last groups of a GUID-shaped text: 26 gives
// "{0000001A-0000-4000-8000-00000000001A}". The 40 bytes hold the 38 characters and the
// terminator.
std::string clsid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-0000-4000-8000-%012X}", n, n);
  return text;
}

// Run values spread over the machine's two views and the users' hives, and
// helpers and controls in both views, each with a class key and a library.
void addEntries(const fs::path& work, const fs::path& systemDrive) {
  // The same drive and hive-copy folder that run opens again later for the timed report.
  platform::WindowsTarget target({systemDrive, {}, "", work / "hive copies", true});
  platform::Registry& registry = target.registry();
  const auto& users = bench::benchUsers();
  for (int i = 0; i < kStartupEntries; ++i) {
    const std::string name = "Entry" + std::to_string(i);
    const auto data = platform::regStringData("\"C:\\Program Files\\Vendor" + std::to_string(i % 120) +
                                              "\\app" + std::to_string(i) + ".exe\" /background");
    // Cycles over the two machine views, then each user. With five users, i = 8 gives place 1 (the
    // 32-bit view) and i = 9 gives place 2, the first user's Run key.
    const int place = i % (2 + static_cast<int>(users.size()));
    if (place < 2)
      registry.setValue(RegRoot::LocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                        {name, platform::REG_SZ_T, data}, place == 0 ? platform::RegView::View64 : platform::RegView::View32);
    else
      registry.setValue(RegRoot::Users, "\\" + users[place - 2].sid + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                        {name, platform::REG_SZ_T, data});
  }
  for (int i = 0; i < kClassEntries; ++i) {
    // Odd entries go to the 32-bit view, even ones to the 64-bit view.
    const auto view = i % 2 ? platform::RegView::View32 : platform::RegView::View64;
    const std::string id = clsid(i);
    // When i % 4 is 0 or 1, the entry goes to the helper list, and when it is 2 or 3, to the
    // code-store list. Each list gets half of the entries, split over both views.
    const std::string list = i % 4 < 2 ? "\\" + std::string(tools::kBhoKey) : "\\" + std::string(tools::kCodeStoreKey);
    registry.setValue(RegRoot::LocalMachine, list + "\\" + id,
                      {"", platform::REG_SZ_T, platform::regStringData("Object " + std::to_string(i))}, view);
    // Each CLSID also gets its library as the default value of InprocServer32, in the same view as
    // its list entry.
    registry.setValue(RegRoot::LocalMachine, "\\SOFTWARE\\Classes\\CLSID\\" + id + "\\InprocServer32",
                      {"", platform::REG_EXPAND_SZ_T,
                       platform::regStringData("%SystemRoot%\\System32\\object" + std::to_string(i) + ".dll")},
                      view);
  }
  // Flushed before run opens the hives again in a second target.
  registry.flush();
}

int run(const fs::path& work) {
  const bench::InstallationShape shape;
  const fs::path systemDrive = work / "C";
  const bench::WrittenInstallation written = bench::writeInstallationInChild(systemDrive, shape);
  addEntries(work, systemDrive);

  // Setup is done before this point, so only opening the target, reading the lists and composing
  // the report are timed.
  const auto start = Clock::now();
  const platform::WindowsTarget target({systemDrive, {}, "", work / "hive copies", true});
  tools::TargetFiles files(target);
  tools::TStartupList startup(files);
  startup.StoreEmptyData = false;
  tools::TCLSIDManager helpers(files, nullptr);
  tools::TLSPList winsock(files, nullptr);
  tools::TServiceList services(files);
  tools::TUninstallList uninstall(files);
  tools::ReportLists lists{startup, helpers, winsock, services, uninstall};
  const auto lines = tools::ComposeSystemReport(files, lists, {}, tools::ReportSections::Full());
  const auto report = Clock::now() - start;
  // reglookup is timed over the same written hives after the report.
  const auto reglookup = bench::timeHiveDump("reglookup", written.hives);

  std::printf("installation     Windows 7 64-bit, %zu users, %zu hives, %zu keys, %zu values\n",
              bench::benchUsers().size(), written.hives.size(), written.total.keys, written.total.values);
  std::printf("entries          %zu startup, %zu helpers, %zu controls\n", startup.Count(), helpers.BHOs().Count(),
              helpers.DPFs().Count());
  std::printf("report           %.3f s (%zu lines, target opened and every list read)\n", seconds(report),
              lines.size());
  std::printf("reglookup        %.3f s (full dump of the %zu hives, output discarded)\n", seconds(reglookup),
              written.hives.size());
  std::printf("report/reglookup %.2f\n", seconds(report) / seconds(reglookup));
  std::printf("peak RSS         %.1f MiB\n", bench::peakRssMiB());
  // Startup may hold more entries than were added; the helper and control lists must hold exactly
  // the CLSIDs written.
  const bool complete = startup.Count() >= static_cast<std::size_t>(kStartupEntries) &&
                        helpers.BHOs().Count() + helpers.DPFs().Count() == static_cast<std::size_t>(kClassEntries);
  if (!complete) std::printf("system_report_bench: the lists miss entries that were written\n");
  return complete ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::runInWorkFolder(argc, argv, "system_report_bench",
                                "usage: system_report_bench [--keep]\n"
                                "  the full system report of a synthetic installation against reglookup\n",
                                run);
}
