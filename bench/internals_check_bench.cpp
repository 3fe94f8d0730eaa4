// The internals check over a large synthetic installation: 100,000 registry
// references (application paths, uninstall entries, shared libraries, help
// files, startup entries of the machine and the user) and 100,000 files,
// one reference in ten naming a file that is gone. Timed against find
// listing the same tree and reglookup dumping the same hives. Prints its
// figures; see README.md.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_run.h"
#include "child_process.h"
#include "hive_dump_timing.h"
#include "platform/shell_link.h"
#include "platform/windows_target.h"
#include "synthetic_installation.h"
#include "tools/internals_check.h"

namespace {

namespace fs = std::filesystem;
using namespace kv;
using Clock = std::chrono::steady_clock;
using platform::RegRoot;
using platform::RegValue;
using platform::RegView;

// The seven Kind ranges below together cover indices 0 to 100,000, one reference each; this
// constant is only printed.
constexpr int kReferences = 100'000;
// writeFiles pads with spare files until its file count reaches this figure: 90,000 present
// references plus 1,000 shortcuts leave 9,000 spares.
constexpr int kFiles = 100'000;
// Shortcut `i` targets the App Paths file of index `i`, so its target is gone whenever `i` is a
// multiple of ten (100 of the 1,000).
constexpr int kShortcuts = 1'000;
// Starts and ends with a backslash, so key paths are formed by appending a subkey name directly.
constexpr const char* kVersion = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Reference `i` names file `i` of its kind; one in ten is gone.
bool present(int i) { return i % 10 != 0; }
// Each folder holds 100 consecutive indices: for i = 12345 the vendor is 12345 / 1000 = 12 and the
// app is 123 % 10 = 3, giving "C:\Program Files\Vendor012\App3".
std::string folderOf(int i) {
  char text[64];
  std::snprintf(text, sizeof text, "C:\\Program Files\\Vendor%03d\\App%d", i / 1000, (i / 100) % 10);
  return text;
}
// For example nameOf(12345, ".exe") is "f12345.exe".
std::string nameOf(int i, const char* extension) { return "f" + std::to_string(i) + extension; }
// Maps a Windows path under the system drive to the host tree; the first three characters (drive
// letter, colon, backslash) are dropped, so `windowsPath` must start with them.
fs::path hostPath(const fs::path& systemDrive, const std::string& windowsPath) {
  std::string relative = windowsPath.substr(3);
  for (char& c : relative)
    if (c == '\\') c = '/';
  return systemDrive / relative;
}

// A REG_SZ value named `name` holding `data`; an empty name makes it the key's default value.
RegValue text(const std::string& name, const std::string& data) {
  return {name, platform::REG_SZ_T, platform::regStringData(data)};
}

// One kind of reference over a range of `i`: what its file is called.
struct Kind {
  // Ranges are half-open, [first, end), and the seven kinds below are contiguous and do not
  // overlap.
  int first;
  int end;
  const char* extension;
};
constexpr Kind kAppPaths{0, 10'000, ".exe"};
constexpr Kind kUninstall{10'000, 20'000, ".exe"};
constexpr Kind kSharedDlls{20'000, 60'000, ".dll"};
constexpr Kind kHelp{60'000, 70'000, ".hlp"};
constexpr Kind kHtmlHelp{70'000, 80'000, ".chm"};
constexpr Kind kMachineRun{80'000, 90'000, ".exe"};
constexpr Kind kUserRun{90'000, 100'000, ".exe"};

// `files` counts every file created, shortcuts and spares included; `gone` counts each reference
// or shortcut whose file was skipped, which is the number of entries the check is to report beyond
// the base installation's.
struct Written {
  std::size_t files = 0;
  std::size_t gone = 0;
};

// The files the references name (those that are present), files nobody
// names up to kFiles, and shortcuts on the common desktop.
Written writeFiles(const fs::path& systemDrive) {
  Written written;
  std::vector<std::string> made;
  for (const Kind& kind : {kAppPaths, kUninstall, kSharedDlls, kHelp, kHtmlHelp, kMachineRun, kUserRun})
    for (int i = kind.first; i < kind.end; ++i) {
      if (!present(i)) {
        ++written.gone;
        continue;
      }
      // Each reference's file lies at folderOf(i)\nameOf(i, extension), mapped into the host tree.
      const fs::path file = hostPath(systemDrive, folderOf(i) + "\\" + nameOf(i, kind.extension));
      // Index i % 100 == 0 is always gone, so i % 100 == 1 is the first present file of each
      // 100-index folder and its directories are made once per folder.
      if (i % 100 == 1) fs::create_directories(file.parent_path());
      // The temporary stream creates an empty file and closes it at the end of the statement.
      std::ofstream(file, std::ios::binary);
      ++written.files;
    }
  const fs::path desktop = systemDrive / "Users/Public/Desktop";
  fs::create_directories(desktop);
  for (int i = 0; i < kShortcuts; ++i) {
    platform::ShellLink link;
    link.target = folderOf(i) + "\\" + nameOf(i, ".exe");
    const auto bytes = platform::writeShellLink(link, 1252);
    std::ofstream(desktop / ("shortcut" + std::to_string(i) + ".lnk"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++written.files;
    // The shortcut file exists, but its target was skipped above when `i` is a multiple of ten, so
    // it counts as a dangling reference.
    written.gone += !present(i);
  }
  const fs::path spare = systemDrive / "Data/Spare";
  fs::create_directories(spare);
  // The counter advances with each spare written, so no spares are made if the counted files
  // already reach kFiles.
  for (int i = 0; written.files < static_cast<std::size_t>(kFiles); ++i, ++written.files)
    std::ofstream(spare / ("spare" + std::to_string(i) + ".dat"), std::ios::binary);
  return written;
}

void writeReferences(const fs::path& work, const fs::path& systemDrive) {
  // The references go into the same hives the base installation wrote, through a target opened on
  // the system drive.
  platform::WindowsTarget target({systemDrive, {}, "", work / "hive copies", true});
  platform::Registry& registry = target.registry();
  const std::string version = kVersion;
  const auto file = [](int i, const char* extension) { return folderOf(i) + "\\" + nameOf(i, extension); };
  // App Paths keys hold the file's path as their default value.
  for (int i = kAppPaths.first; i < kAppPaths.end; ++i)
    registry.setValue(RegRoot::LocalMachine, version + "App Paths\\app" + std::to_string(i) + ".exe",
                      text("", file(i, ".exe")), RegView::View64);
  // The uninstall command quotes the path and adds an argument after it.
  for (int i = kUninstall.first; i < kUninstall.end; ++i)
    registry.setValue(RegRoot::LocalMachine, version + "Uninstall\\Product" + std::to_string(i),
                      text("UninstallString", "\"" + file(i, ".exe") + "\" /uninstall"), RegView::View64);
  std::vector<RegValue> values;
  // All 40,000 SharedDlls values go to one key in a single setValues call; the value names are the
  // paths and each holds the DWORD 1.
  for (int i = kSharedDlls.first; i < kSharedDlls.end; ++i)
    values.push_back({file(i, ".dll"), platform::REG_DWORD_T, platform::regDwordData(1)});
  registry.setValues(RegRoot::LocalMachine, version + "SharedDlls", values, RegView::View64);
  // Help and HTML Help values are named after the file and hold only its folder, so the file's
  // path is the folder plus the value name; these keys are not under kVersion.
  for (const auto& [kind, key] : {std::pair{kHelp, "\\SOFTWARE\\Microsoft\\Windows\\Help"},
                                  std::pair{kHtmlHelp, "\\SOFTWARE\\Microsoft\\Windows\\HTML Help"}}) {
    values.clear();
    for (int i = kind.first; i < kind.end; ++i) values.push_back(text(nameOf(i, kind.extension), folderOf(i)));
    registry.setValues(RegRoot::LocalMachine, key, values, RegView::View64);
  }
  values.clear();
  for (int i = kMachineRun.first; i < kMachineRun.end; ++i)
    values.push_back(text("Entry" + std::to_string(i), "\"" + file(i, ".exe") + "\" /background"));
  registry.setValues(RegRoot::LocalMachine, version + "Run", values, RegView::View64);
  values.clear();
  // Unlike the machine's Run entries, the user's are unquoted and written to CurrentUser without a
  // view argument.
  for (int i = kUserRun.first; i < kUserRun.end; ++i)
    values.push_back(text("Entry" + std::to_string(i), file(i, ".exe") + " -tray"));
  registry.setValues(RegRoot::CurrentUser, version + "Run", values);
  // Points the common desktop at the folder writeFiles fills with shortcuts, which hostPath maps
  // to systemDrive/Users/Public/Desktop.
  registry.setValue(RegRoot::LocalMachine, version + "Explorer\\Shell Folders",
                    text("Common Desktop", "C:\\Users\\Public\\Desktop"), RegView::View64);
  // Needed because the child leaves through _exit, which runs no destructors, so `target` is never
  // destroyed.
  registry.flush();
}

// The references and files are written by a child, so that the peak
// memory printed is the check's, not the writer's.
void writeReferencesInChild(const fs::path& work, const fs::path& systemDrive) {
  // Flushes every stdio buffer before fork so no pending output is printed twice, once by each
  // process.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start the writer");
  if (pid == 0) {
    try {
      // _exit leaves without unwinding or running exit handlers, so the child never returns into
      // the parent's code.
      writeReferences(work, systemDrive);
      ::_exit(0);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "internals_check_bench: %s\n", e.what());
      ::_exit(1);
    }
  }
  int status = 0;
  // A child killed by a signal, or one exiting non-zero, counts as failure as well.
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("writing the references failed");
}

int run(const fs::path& work) {
  const bench::InstallationShape shape;
  const fs::path systemDrive = work / "C";
  const bench::WrittenInstallation written = bench::writeInstallationInChild(systemDrive, shape);
  // What the base installation itself holds that the check reports.
  const std::size_t baseEntries = [&] {
    const platform::WindowsTarget base({systemDrive, {}, "", work / "hive copies", true});
    tools::TargetFiles baseFiles(base);
    return tools::TSysInternals(baseFiles).Check().size();
  }();
  writeReferencesInChild(work, systemDrive);
  const Written files = writeFiles(systemDrive);
  std::uintmax_t hiveBytes = 0;
  // The hive sizes are read after the references were flushed, so they include them.
  for (const fs::path& hive : written.hives) hiveBytes += fs::file_size(hive);

  // The timed check starts before the target is opened, so `check` includes `opened`.
  const auto start = Clock::now();
  const platform::WindowsTarget target({systemDrive, {}, "", work / "hive copies", true});
  const auto opened = Clock::now() - start;
  tools::TargetFiles targetFiles(target);
  tools::TSysInternals internals(targetFiles);
  const std::vector<tools::TSysInternalsSet> found = internals.Check();
  const auto check = Clock::now() - start;
  // find prints each file's size and path; only its wall time is kept.
  const auto find = bench::runChild({"find", systemDrive.string(), "-printf", "%s %p\\n"}).wall;
  const auto reglookup = bench::timeHiveDump("reglookup", written.hives);

  std::printf("installation     Windows 7 64-bit, %zu users, %zu hives, %zu keys and values before the references\n",
              bench::benchUsers().size(), written.hives.size(), written.total.keys + written.total.values);
  std::printf("references       %d registry references, %d shortcuts, %zu files; hives %.1f MiB in all\n",
              kReferences, kShortcuts, files.files, static_cast<double>(hiveBytes) / (1 << 20));
  std::printf("check            %.3f s (%zu entries found, %zu of them in the base installation; target opened and\n"
              "                 all six places read; the opening alone %.3f s)\n",
              seconds(check), found.size(), baseEntries, seconds(opened));
  std::printf("find             %.3f s (every file of the same tree with its size, output discarded)\n",
              seconds(find));
  std::printf("reglookup        %.3f s (full dump of the %zu hives, output discarded)\n", seconds(reglookup),
              written.hives.size());
  std::printf("check/find       %.2f\n", seconds(check) / seconds(find));
  std::printf("check/reglookup  %.3f\n", seconds(check) / seconds(reglookup));
  std::printf("check/(find+reglookup) %.3f\n", seconds(check) / (seconds(find) + seconds(reglookup)));
  std::printf("peak RSS         %.1f MiB\n", bench::peakRssMiB());
  // Each gone file yields one entry: here 10,000 references plus 100 shortcuts, so found must
  // equal 10,100 plus the base entries.
  const bool complete = found.size() == files.gone + baseEntries;
  if (!complete)
    std::printf("internals_check_bench: %zu files are gone and the base reports %zu, the check found %zu\n",
                files.gone, baseEntries, found.size());
  return complete ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The shared runner handles the arguments and the work folder and calls `run` with it.
  return bench::runInWorkFolder(argc, argv, "internals_check_bench",
                                "usage: internals_check_bench [--keep]\n"
                                "  the internals check of a synthetic installation against find and reglookup\n",
                                run);
}
