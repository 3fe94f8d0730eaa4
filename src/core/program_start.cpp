/*
 * Starts the program from a parsed command line. runProgram handles usage errors, help and version
 * first, then holds a single-instance lock per executable. It then hands session opening either to
 * a window or to runHeadless. openSession builds the Session in a fixed order: it chooses the
 * target, checks the data folder, takes the target lock, sets up the data folder and the private
 * registry, opens the target, then loads the tools, configuration, message channel and startup
 * sequence. runHeadless carries out one recovery command, one tool command, or the unattended
 * update, scan and immunize steps in that order. It always saves at close.
 */
#include "core/program_start.h"

#include <algorithm>
#include <array>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "config/config_manager.h"
#include "config/program_identity.h"
#include "config/tweaks.h"
#include "core/automatic_fix.h"
#include "core/backup_commands.h"
#include "core/data_folder.h"
#include "core/former_key_migration.h"
#include "core/hive_mask.h"
#include "core/installed_rules_date.h"
#include "core/message_channel.h"
#include "core/rule_updates.h"
#include "core/run_mode.h"
#include "core/session_messages.h"
#include "core/single_instance.h"
#include "core/startup_sequence.h"
#include "core/system_tools_commands.h"
#include "core/target_choice.h"
#include "core/unattended_immunize.h"
#include "core/unattended_scan.h"
#include "core/usage_text.h"
#include "platform/host_folders.h"
#include "platform/private_registry.h"
#include "rules/placeholder_builder.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

// Folders of the data folder that the backup and recovery steps need.
constexpr std::array kStartFolders{kBackupsFolder, kRecoveryFolder};

void createStartFolders(const fs::path& dataFolder, std::ostream& err) {
  for (const char* name : kStartFolders) {
    const fs::path folder = dataFolder / name;
    // A folder that cannot be made is reported and the start goes on.
    if (!createPrivateFolder(folder)) err << "Could not force " << folder.string() << "\n";
  }
}

// Whether `folder` is `root` or lies below it, once both are resolved.
bool isInside(const fs::path& folder, const fs::path& root) {
  std::error_code ec;
  const fs::path f = fs::weakly_canonical(fs::absolute(folder), ec);
  const fs::path r = fs::weakly_canonical(fs::absolute(root), ec);
  // Compares path components after resolving both paths. Root "/mnt/win" and folder
  // "/mnt/win/data" match all of root: inside. Root "/mnt/win/" ends in an empty element, which
  // the second test allows. "/mnt/winx" differs at a component and is outside.
  auto [rootEnd, folderEnd] = std::mismatch(r.begin(), r.end(), f.begin(), f.end());
  return rootEnd == r.end() || (std::next(rootEnd) == r.end() && rootEnd->empty());
}

// The program's own files never go into the installation it works on.
void refuseDataInTarget(const HostOptions& options, const fs::path& systemDrive) {
  // Without a data folder option the data folder is chosen later, and this check does not run.
  if (!options.data) return;
  if (isInside(*options.data, systemDrive))
    throw DataFolderError("data folder " + options.data->string() + " lies inside the target " + systemDrive.string());
  // Every mapped drive of the target is checked, as well as its system drive.
  for (const auto& [letter, root] : options.drives)
    if (isInside(*options.data, root))
      throw DataFolderError("data folder " + options.data->string() + " lies inside drive " + letter + ": of the target");
}

// Tweaks are the administrator's, kept beside the program.
bool userHivesDisabled(platform::Registry& ownRegistry, const ProgramEnvironment& env, std::ostream& err) {
  try {
    // A tweaks hive that is absent or fails to mount leaves user hives enabled; a mount error is
    // only a warning.
    if (!config::mountTweaks(ownRegistry, env.programFolder / config::kTweaksHiveFile)) return false;
  } catch (const platform::RegistryError& e) {
    err << "warning: " << e.what() << "\n";
    return false;
  }
  // The tweak is looked up under the executable's file name.
  return config::TTweaks(ownRegistry, env.executable.filename().string()).TweakBool("DisableUserHivesLoading", false);
}

// The tools component comes first; a run without a window only notes that
// it is missing, since nothing can be asked of the user.
void loadLocationPlaceholders(Session& s, std::ostream& err) {
  s.tools = std::make_unique<rules::TTVXToolsLibrary>(s.programFolder);
  if (!s.tools->Loaded()) err << "warning: " << s.tools->Problem() << "\n";
  // Needs s.target to be open; the tables built from it go to the tools along with the target's
  // drive map.
  s.placeholders = rules::buildPlaceholderTables(*s.target);
  s.tools->SetLocationTables(s.placeholders);
  s.tools->SetDriveMap(s.target->drives());
}

// The version, and how old the rules are: the installed update's date, or,
// before any update, the date of the rules that came with the program.
void printVersion(const fs::path& programFolder, std::ostream& out) {
  out << config::kProgramTitle << " " << config::kProgramVersion << "\n";
  const DetectionDates dates = installedDetectionDates(programFolder);
  out << detectionDateText(dates) << "\n";
  // The shipped rules' date is printed only before any update.
  if (dates.main.empty() && dates.beta.empty()) {
    const std::string shipped = shippedRulesDate(programFolder / "Includes");
    out << "Rules shipped with the program: " << (shipped.empty() ? "none found" : shipped) << "\n";
  }
}

}  // namespace

std::unique_ptr<Session> openSession(const CommandLine& commandLine, const HostOptions& options,
                                     const ProgramEnvironment& env, std::ostream& err) {
  const fs::path systemDrive = chooseSystemDrive(options, env.programFolder, env.mountRoots);
  // Runs before anything is written, so a data folder inside the target fails before the session
  // exists.
  refuseDataInTarget(options, systemDrive);
  auto session = std::make_unique<Session>();
  Session& s = *session;
  // The target lock is taken before the data folder and registry are touched.
  s.targetLock.emplace(systemDrive, "tarvexkv");
  const DataFolders folders = chooseDataFolder(env.programFolder, options.data, env.defaultDataFolders);

  s.executable = env.executable;
  s.programFolder = env.programFolder;
  s.folders = folders;
  s.statistics = std::make_unique<scan::ScanStatistics>(folders.data);
  // The results tree keeps a pointer to the statistics, which the session owns and which must be
  // made first.
  s.resultsTree = scan::ResultsTree(s.statistics.get());
  s.productKey = platform::openPrivateRegistry(folders.data);
  // Migration runs before the tweaks and configuration read the product key.
  migrateFormerProductKey(*s.productKey);
  const HiveMask mask = computeHiveMask(commandLine, userHivesDisabled(*s.productKey, env, err));
  s.target = openTarget(options, {systemDrive, folders.data, mask, env.mountRoots});
  // Target problems are reported as warnings and notes; the session opens anyway.
  if (!s.target->volumeRefusal().empty()) err << "warning: " << s.target->volumeRefusal() << "\n";
  for (const std::string& note : s.target->hiveNotes()) err << "note: " << note << "\n";
  for (const std::string& warning : s.target->warnings()) err << "warning: " << warning << "\n";
  registerHiveManagerApp(*s.productKey, env.executable);
  createStartFolders(folders.data, err);
  loadLocationPlaceholders(s, err);

  s.config = std::make_unique<config::TVELConfigManager>(*s.productKey);
  s.config->SetProductTag(config::kProductTag);
  s.defaultDownloadFolder = s.target->expand("%TEMP%\\");
  setUpFixManager(s);
  // Other programs of the product find the running program by its channel
  // and ask it to reload what they replaced.
  try {
    // Without a channel the session still runs; serveChannel then does nothing.
    s.channel.emplace(folders.data);
  } catch (const MessageChannelError& e) {
    err << "warning: " << e.what() << "\n";
  }
  for (const std::string& line : runStartupSequence(s, commandLine)) err << line << "\n";
  // Handles any messages that arrived while the startup sequence ran.
  serveChannel(s);
  s.allHives = commandLine.hasSwitch("allhives", SwitchPrefix::SlashOrDash) || s.target->isPreinstallation();
  return session;
}

void serveChannel(Session& s) {
  if (!s.channel) return;
  for (const std::string& message : s.channel->receive()) handleSessionMessage(s, message);
}

namespace {

std::optional<immunize::ImmunizeAction> immunizeAction(const TRunMode& mode, const CommandLine& commandLine) {
  // AutoImmunize takes precedence over DeImmunize, and both over /immunizecheck.
  if (mode.AutoImmunize) return immunize::ImmunizeAction::immunize;
  if (mode.DeImmunize) return immunize::ImmunizeAction::undo;
  if (commandLine.hasSwitch("immunizecheck", SwitchPrefix::SlashOrDash)) return immunize::ImmunizeAction::check;
  return std::nullopt;
}

int runHeadless(Session& session, const CommandLine& commandLine, const HostOptions& options,
                std::optional<BackupCommand> backupCommand, std::optional<ToolCommand> toolCommand, std::ostream& out,
                std::ostream& err) {
  int exitCode = kExitClean;
  const TRunMode& mode = runMode(session);
  if (backupCommand) {
    exitCode = runBackupCommand(session, *backupCommand, options.backups, out, err);
  } else if (toolCommand) {
    exitCode = runToolCommand(session, *toolCommand, options, out, err);
  } else if (firstRun(session) && asksToScanOrFix(commandLine)) {
    // A script must not take the first start's silence for a clean system.
    err << "tarvexkv: the first start of this account only set up " << dataFolder(session).string()
        << "; nothing was scanned or fixed: run the command again\n";
    // A first run that was asked to scan or fix returns its own exit code, so the caller can tell
    // it from a clean result.
    exitCode = kExitFirstStart;
  } else {
    // The scan that follows must use what the update installed.
    if (mode.AutoUpdate) runUnattendedUpdate(session, out, err);
    if (mode.AutoCheck) exitCode = runUnattendedScan(session, out, err);
    // Scan and fix come first, then the immunization.
    if (const auto action = immunizeAction(mode, commandLine); action && exitCode == kExitClean)
      exitCode = runUnattendedImmunize(session, *action, commandLine.hasSwitch("immudebug", SwitchPrefix::SlashOrDash),
                                       out, err);
  }
  // Reached on every path through the function; each save failure is reported without changing the
  // exit code.
  for (const std::string& failure : saveAtClose(session)) err << "tarvexkv: " << failure << "\n";
  return exitCode;
}

}  // namespace

ProgramEnvironment hostEnvironment() {
  ProgramEnvironment env;
  std::error_code ec;
  // On error the executable stays an empty path.
  env.executable = fs::read_symlink("/proc/self/exe", ec);
  env.programFolder = platform::programFolder();
  env.defaultDataFolders = defaultDataCandidates();
  env.mountRoots = hostMountRoots();
  return env;
}

int runProgram(const CommandLine& commandLine, const ProgramEnvironment& environment, std::ostream& out,
               std::ostream& err, const WindowProgram* window) {
  HostOptions options;
  std::optional<BackupCommand> backupCommand;
  std::optional<ToolCommand> toolCommand;
  try {
    options = commandLine.hostOptions();
    backupCommand = backupCommandFrom(commandLine, options);
    toolCommand = toolCommandFrom(commandLine);
    // Handled like any other parse error, so it leads to kExitUsage.
    if (backupCommand && toolCommand) throw CommandLineError("a recovery switch and a tool switch cannot go together");
  } catch (const CommandLineError& e) {
    err << "tarvexkv: " << e.what() << "\n";
    return kExitUsage;
  }
  if (options.help) {
    out << usageText();
    return kExitClean;
  }
  if (options.version) {
    printVersion(environment.programFolder, out);
    return kExitClean;
  }
  // A second copy of the same executable file ends at once and silently.
  const SingleInstanceLock instance(environment.executable);
  // The lock lives until runProgram returns, covering the whole session.
  if (!instance.acquired()) return kExitClean;
  // Any recovery or tool command, or /taskbarhide, runs without a window.
  const bool windowed = !commandLine.hasSwitch("taskbarhide", SwitchPrefix::SlashOrDash) && !backupCommand && !toolCommand;
  if (windowed) {
    // A null window means this build has no window, which is reported like any other reason the
    // window cannot run.
    const std::string unavailable = window ? window->unavailable() : "this build has no window";
    if (!unavailable.empty()) {
      err << "tarvexkv: " << unavailable << "; run with /taskbarhide for a run without a window\n";
      return kExitNoWindow;
    }
  }
  try {
    if (windowed)
      return window->run([&] { return openSession(commandLine, options, environment, err); }, commandLine, err);
    return runHeadless(*openSession(commandLine, options, environment, err), commandLine, options, backupCommand,
                       toolCommand, out, err);
  } catch (const std::exception& e) {
    err << "tarvexkv: " << e.what() << "\n";
    return kExitFailed;
  }
}

}  // namespace kv::core
