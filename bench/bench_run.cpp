/*
 * Gives each benchmark program the same outer shell. runInWorkFolder parses the arguments, makes a
 * fresh folder below TMPDIR or the system temporary folder, and calls the benchmark body with it.
 * It reports any std::exception the body throws and removes the folder unless --keep was given.
 * scanExitCode turns the problems a scan collected into an exit code, and peakRssMiB reads this
 * process's peak resident memory.
 */
#include "bench_run.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

namespace kv::bench {
namespace {

namespace fs = std::filesystem;

fs::path makeWorkFolder(std::string_view name) {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to the standard library's temporary directory.
  std::string pattern =
      (tmp && *tmp ? fs::path(tmp) : fs::temp_directory_path()) / ("kv-" + std::string(name) + "-XXXXXX");
  // mkdtemp fills in the trailing XXXXXX in place, which is why the pattern is a mutable
  // std::string; the path returned is that filled-in name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder from " + pattern);
  return pattern;
}

}  // namespace

int runInWorkFolder(int argc, char** argv, std::string_view name, std::string_view usage,
                    const std::function<int(const fs::path&)>& run) {
  const std::string program(name);
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--keep") {
      keep = true;
    } else if (arg == "--help") {
      std::printf("%.*s--keep leaves the temporary folder in place and prints its path.\n", static_cast<int>(usage.size()),
                  usage.data());
      return 0;
    } else {
      std::fprintf(stderr, "%s: unknown argument %s (see --help)\n", program.c_str(), argv[i]);
      return 2;
    }
  }
  fs::path work;
  // rc stays 1 when the folder cannot be made or run throws, so a failure before or inside run
  // ends as exit code 1.
  int rc = 1;
  try {
    work = makeWorkFolder(program);
    rc = run(work);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
  }
  if (!work.empty()) {
    if (keep) {
      std::printf("work folder      %s\n", work.c_str());
    } else {
      std::error_code ec;
      // Removal errors land in ec and are ignored, so cleanup neither throws nor changes rc.
      fs::remove_all(work, ec);
    }
  }
  return rc;
}

int scanExitCode(std::string_view name, const std::vector<std::string>& problems, bool complete) {
  for (const auto& problem : problems) std::fprintf(stderr, "problem: %s\n", problem.c_str());
  if (problems.empty() && complete) return 0;
  std::fprintf(stderr, "%.*s: the scan did not evaluate every rule cleanly\n", static_cast<int>(name.size()),
               name.data());
  return 1;
}

double peakRssMiB() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace kv::bench
