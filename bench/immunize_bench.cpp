// Immunizing one user's hive with many restricted domains through the
// Internet Explorer domain immunizer, beside hivexregedit --merge writing the
// same keys into a copy of the same hive; then the hosts immunizer with as
// many hosts. Prints its figures; see README.md.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_run.h"
#include "child_process.h"
#include "immunize/hosts_immunizer.h"
#include "immunize/ie_immunizers.h"
#include "platform/image_builder.h"
#include "platform/windows_target.h"

namespace {

namespace fs = std::filesystem;
using namespace kv;
using Clock = std::chrono::steady_clock;

constexpr const char* kSid = "S-1-5-21-1-2-3-1001";
constexpr const char* kDomainsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains";

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// domain(3) gives site3.test; the same names feed both immunizers and the merge file.
std::string domain(int i) { return "site" + std::to_string(i) + ".test"; }

void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// A 64-bit Windows 7 with one user whose hive has Internet settings.
void writeDescription(const fs::path& folder) {
  // The etc folder is made first so the hosts file can be written into it.
  fs::create_directories(folder / "files" / "Windows" / "System32" / "drivers" / "etc");
  // Each tab-separated line names a hive file, the key it is loaded at and the .reg file it is
  // built from.
  writeText(folder / "image.txt",
            "hive\tWindows\\System32\\config\\SOFTWARE\tHKLM\\SOFTWARE\tsoftware.reg\n"
            "hive\tWindows\\System32\\config\\SYSTEM\tHKLM\\SYSTEM\tsystem.reg\n"
            "hive\tUsers\\Ann\\NTUSER.DAT\tHKU\\" + std::string(kSid) + "\tann.reg\n");
  writeText(folder / "software.reg",
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n\"CurrentVersion\"=\"6.1\"\n"
            "\"SystemRoot\"=\"C:\\\\Windows\"\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + std::string(kSid) +
            "]\n\"ProfileImagePath\"=\"C:\\\\Users\\\\Ann\"\n");
  writeText(folder / "system.reg",
            "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Select]\n\"Current\"=dword:00000001\n");
  // The user's hive starts with the ZoneMap Domains key present and empty.
  writeText(folder / "ann.reg", "Windows Registry Editor Version 5.00\n\n[HKEY_USERS\\" + std::string(kSid) +
                                    "\\" + kDomainsKey + "]\n");
  writeText(folder / "files" / "Windows" / "System32" / "drivers" / "etc" / "hosts", "127.0.0.1       localhost\r\n");
}

// Takes "NAME<number>" out of the arguments; `fallback` when it is not there.
int takeCount(std::vector<char*>& args, const std::string& name, int fallback) {
  // Starts after the program name. Only the first matching argument is taken and erased, so a
  // repeated option stays and runInWorkFolder rejects it as unknown.
  for (auto it = args.begin() + 1; it != args.end(); ++it) {
    const std::string arg = *it;
    if (!arg.starts_with(name)) continue;
    args.erase(it);
    // Values below 1, and text atoi cannot read, become 1: --domains=0 gives 1.
    return std::max(1, std::atoi(arg.c_str() + name.size()));
  }
  return fallback;
}

// Set by main before runInWorkFolder calls run, which reads them.
int g_domains = 0;
int g_hosts = 0;
// hivexregedit writes every key through hivex: 50,000 keys below one parent
// would take it hours and a hive of gigabytes, so it writes the first of them.
int g_merged = 0;

int run(const fs::path& work) {
  writeDescription(work / "description");
  platform::buildImage(work / "description", work / "C");
  const fs::path hive = work / "C" / "Users" / "Ann" / "NTUSER.DAT";
  fs::copy_file(hive, work / "NTUSER.merge");

  std::vector<std::string> items;
  // One list serves both immunizers, and each takes the first g_domains or g_hosts items of it.
  items.reserve(static_cast<std::size_t>(std::max(g_domains, g_hosts)));
  // Each item reads NAME=Bench, for example site0.test=Bench.
  for (int i = 0; i < std::max(g_domains, g_hosts); ++i) items.push_back(domain(i) + "=Bench");

  platform::WindowsTarget target({work / "C", {}, "", work / "copies"});
  immunize::ImmunizeSettings settings;
  settings.debugLog = work / "immudebug.log";
  settings.createHostsBackups = false;

  immunize::TInternetExplorerDomainImmunizer domains(target, settings);
  domains.AssignItems({items.begin(), items.begin() + g_domains}, {});
  // The index of the immunizer's last target.
  const int userTarget = domains.GetTargetCount() - 1;
  immunize::ImmunizeCounts counts;
  const auto immunizeStart = Clock::now();
  domains.Immunize(userTarget, counts);
  const double immunizeSeconds = seconds(Clock::now() - immunizeStart);
  // A partial result ends the run, with the immunizer's last failure text, before undo or merge.
  if (counts.protectedCount != static_cast<unsigned>(g_domains)) {
    std::printf("the immunizer protected %u of %d domains: %s\n", counts.protectedCount, g_domains,
                domains.LastFailure().c_str());
    return 1;
  }

  // The size is read before the undo, which works on the same hive file.
  const auto hiveAfterImmunize = fs::file_size(hive);
  const auto undoStart = Clock::now();
  // counts is reused, so after the undo its protectedCount must be 0.
  domains.Undo(userTarget, counts);
  const double undoSeconds = seconds(Clock::now() - undoStart);
  if (counts.protectedCount != 0) {
    std::printf("the undo left %u of %d domains: %s\n", counts.protectedCount, g_domains,
                domains.LastFailure().c_str());
    return 1;
  }

  std::string reg = "Windows Registry Editor Version 5.00\n\n";
  // Only the first g_merged domains are written, each as its own key with a "*" dword of 4.
  for (int i = 0; i < g_merged; ++i)
    reg += "[HKEY_USERS\\" + std::string(kSid) + "\\" + kDomainsKey + "\\" + domain(i) + "]\n\"*\"=dword:00000004\n\n";
  writeText(work / "domains.reg", reg);
  double mergeSeconds = 0;
  try {
    // The merge writes into the copy taken before immunizing, so both tools start from the same
    // hive.
    mergeSeconds = seconds(bench::runChild({"hivexregedit", "--merge", "--prefix", "HKEY_USERS\\" + std::string(kSid),
                                            (work / "NTUSER.merge").string(), (work / "domains.reg").string()})
                               .wall);
  } catch (const std::exception& error) {
    std::printf("hivexregedit --merge: %s\n", error.what());
    return 1;
  }

  immunize::TWindowsHostsImmunizer hosts(target, settings);
  hosts.AssignItems({items.begin(), items.begin() + g_hosts}, {});
  const auto hostsStart = Clock::now();
  // The same counts object is passed; its protectedCount was 0 after the undo check, and the final
  // exit code compares it with g_hosts.
  hosts.Immunize(0, counts);
  const double hostsSeconds = seconds(Clock::now() - hostsStart);

  std::printf("domains:                       %d\n", g_domains);
  std::printf("immunize one user's hive:      %.3f s (%.0f domains/s)\n", immunizeSeconds, g_domains / immunizeSeconds);
  std::printf("hivexregedit --merge:          %.3f s for the first %d domains\n", mergeSeconds, g_merged);
  // Per-domain times are compared because the merge writes fewer domains: 10 s for 50,000 against
  // 5 s for 5,000 gives 0.0002 / 0.001 = 0.2.
  std::printf("ratio immunize / merge:        %.3f per domain\n",
              (immunizeSeconds / g_domains) / (mergeSeconds / g_merged));
  std::printf("hive after immunize / merge:   %.1f MiB / %.1f MiB\n", hiveAfterImmunize / 1048576.0,
              fs::file_size(work / "NTUSER.merge") / 1048576.0);
  std::printf("undo in one user's hive:       %.3f s (hive after: %.1f MiB)\n", undoSeconds,
              fs::file_size(hive) / 1048576.0);
  std::printf("hosts lines:                   %d (%u protected)\n", g_hosts, counts.protectedCount);
  std::printf("immunize the hosts file:       %.3f s (%.0f lines/s)\n", hostsSeconds, g_hosts / hostsSeconds);
  std::printf("peak resident memory:          %.1f MiB\n", bench::peakRssMiB());
  return counts.protectedCount == static_cast<unsigned>(g_hosts) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A mutable copy of argv lets takeCount remove the count options before runInWorkFolder sees
  // what is left.
  std::vector<char*> args(argv, argv + argc);
  g_domains = takeCount(args, "--domains=", 50000);
  g_hosts = takeCount(args, "--hosts=", 50000);
  // The merge count never exceeds the domain count.
  g_merged = std::min(g_domains, takeCount(args, "--merged=", 5000));
  return bench::runInWorkFolder(static_cast<int>(args.size()), args.data(), "immunize_bench",
                                "Immunizes one user's hive with --domains=N restricted domains (50,000 unless given)\n"
                                "beside hivexregedit --merge of the first --merged=N of them (5,000), undoes it,\n"
                                "then the hosts file with --hosts=N hosts (50,000).",
                                run);
}
