// KVUpdate: looks for a newer rule package, installs it and tells a running
// program to reload its rules. Exit codes: 0 nothing new, 10 installed, 20
// and above one per kind of failure, with one line on standard error.
#include <algorithm>
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "core/data_folder.h"
#include "core/message_channel.h"
#include "platform/host_folders.h"
#include "update/updater.h"

namespace {

namespace fs = std::filesystem;
using kv::update::UpdateError;

// Printed on --help; the exit codes listed are the ones run and main return.
constexpr const char* kUsage =
    "usage: KVUpdate [--data=PATH] [--index=URL] [--timeout=SECONDS] [/search] [/autoupdate] [/autoclose]\n"
    "                [/taskbarhide]\n"
    "Fetches the signed update index (\"Index\" of section \"Update\" in Update.ini beside the program,\n"
    "or --index), checks it against KVUpdate.pub beside the program, and installs a newer rule\n"
    "package. --data names the program's data folder (its proxy settings, and the rules when the\n"
    "program folder cannot be written); --timeout is how long a silent server is waited for.\n"
    "The switches of the program are accepted; this updater never opens a window.\n"
    "Exit: 0 nothing new, 10 installed, 20 usage, 21 setup, 22 unreachable, 23 timed out,\n"
    "24 HTTP status, 25 bad signature, 26 bad index, 27 bad package, 28 unsafe archive,\n"
    "29 rules that do not load, 30 install failed.\n";

// The program's switches, accepted and ignored; any other argument that is not one of the -- forms
// is a usage error.
constexpr std::string_view kSwitches[] = {"/search", "/autoupdate", "/autoclose", "/taskbarhide"};

struct Arguments {
  std::optional<fs::path> data;
  kv::update::UpdaterOptions options;
  bool help = false;
};

// The whole text must be a positive decimal: "30" gives 30, while "30s", "0", "-5" or an
// out-of-range number throw a usage error.
long seconds(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0)
    throw UpdateError(kv::update::kUpdateUsage, "--timeout wants a number of seconds: " + std::string(text));
  return value;
}

// --help only sets a flag, so the arguments after it are still checked, and an unknown one fails
// even with --help.
Arguments parse(int argc, char** argv) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The substr offsets 7, 8 and 10 are the lengths of "--data=", "--index=" and "--timeout=".
    if (arg == "--help" || arg == "-h") a.help = true;
    else if (arg.starts_with("--data=")) a.data = fs::path(arg.substr(7));
    else if (arg.starts_with("--index=")) a.options.indexUrl = arg.substr(8);
    else if (arg.starts_with("--timeout="))
      a.options.fetch.stallSeconds = a.options.fetch.connectSeconds = seconds(arg.substr(10));
    else if (std::find(std::begin(kSwitches), std::end(kSwitches), arg) == std::end(kSwitches))
      throw UpdateError(kv::update::kUpdateUsage, "unknown argument " + std::string(arg));
  }
  return a;
}

int run(int argc, char** argv) {
  // Errors thrown by parse reach main, which returns their usage code.
  Arguments a = parse(argc, argv);
  if (a.help) {
    std::cout << kUsage;
    return kv::update::kUpdateNothingNew;
  }
  kv::update::UpdaterOptions& options = a.options;
  options.programFolder = kv::platform::programFolder();
  // The data folder and proxy settings are settled before any fetch; any failure here becomes the
  // setup exit code.
  try {
    options.dataFolder =
        kv::core::chooseDataFolder(options.programFolder, a.data, kv::core::defaultDataCandidates()).data;
    options.fetch.proxy = kv::update::loadProxySettings(options.dataFolder);
  } catch (const std::exception& e) {
    throw UpdateError(kv::update::kUpdateSetup, e.what());
  }
  const kv::update::UpdateOutcome outcome = kv::update::runUpdate(options);
  // Any outcome other than an install prints the current-rules line and returns its own code.
  if (outcome.code != kv::update::kUpdateInstalled) {
    std::cout << "The installed rules are current (" << outcome.releaseDate << ").\n";
    return outcome.code;
  }
  std::cout << "Installed the rules of " << outcome.releaseDate << " into " << outcome.rulesFolder.string() << ".\n";
  // A program that is not running reads the new rules at its next start.
  kv::core::postMessage(options.dataFolder, kv::core::kReloadIncludesMessage);
  // Returns the installed code even though the reload message goes only to a running program.
  return outcome.code;
}

}  // namespace

int main(int argc, char** argv) {
  // An UpdateError carries its own exit code; any other exception maps to the install-failed code.
  try {
    return run(argc, argv);
  } catch (const UpdateError& e) {
    std::cerr << "KVUpdate: " << e.what() << "\n";
    return e.code();
  } catch (const std::exception& e) {
    std::cerr << "KVUpdate: " << e.what() << "\n";
    return kv::update::kUpdateInstallFailed;
  }
}
