/*
 * Writes, and reads back, the XDG autostart entries that mirror the "Run" and "RunOnce" choices
 * under Automation\SystemStart. Two fixed tables drive both directions: kRunEntryKinds gives each
 * entry's file and radio setting, and kRunEntrySwitches ties each check box to its command-line
 * switch. writeRunEntries turns the settings into desktop files and history blocks.
 * mapRunEntriesToSettings reads the command kept in each file back into the same settings, so a
 * switch written as row.found[0] is recognised again.
 */
#include "core/system_start.h"

#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "core/desktop_entry.h"
#include "platform/durable_file.h"
#include "platform/host_folders.h"
#include "platform/local_time_text.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

// One autostart entry; removesItself wraps the command so the entry file is deleted before the
// program starts.
struct RunEntryKind {
  const char* historyName;  // the registry key's last name on Windows
  const char* radioSetting;
  const char* fileName;
  bool removesItself;
};
constexpr std::array kRunEntryKinds{
    RunEntryKind{"Run", "Automation\\SystemStart\\AutoRun", "TarvexKnV.desktop", false},
    RunEntryKind{"RunOnce", "Automation\\SystemStart\\RunOnce", "TarvexKnV-RunOnce.desktop", true},
};

// found[0] is the text that is written; any non-null text checks the box on reading, so
// "/autoscan" is accepted though it is never written.
struct RunEntrySwitch {
  const char* setting;
  std::array<const char*, 2> found;  // texts that check the box when read back
  // The wait boxes are cleared when the entry lacks their switch; the
  // others keep the state loaded from the configuration file.
  bool clearedWhenMissing;
};
constexpr std::array kRunEntrySwitches{
    RunEntrySwitch{"Automation\\SystemStart\\AutoCheck", {"/autocheck", "/autoscan"}, false},
    RunEntrySwitch{"Automation\\SystemStart\\AutoFix", {"/autofix"}, false},
    RunEntrySwitch{"Automation\\SystemStart\\AutoClose", {"/autoclose"}, false},
    RunEntrySwitch{"Automation\\SystemStart\\WaitStart", {"/waitstart"}, true},
    RunEntrySwitch{"Automation\\SystemStart\\WaitMore", {"/waitmore"}, true},
    RunEntrySwitch{"Automation\\SystemStart\\WaitPrograms", {"/waitprograms"}, true},
};

constexpr const char* kExecKey = "Exec=";
constexpr const char* kCommandKey = "X-TarvexKV-Command=";

// The first text of each checked switch, in table order; for example, AutoCheck and WaitMore
// checked give "/autocheck" then "/waitmore".
std::vector<std::string> commandSwitches(const config::SettingsTree& settings) {
  std::vector<std::string> switches;
  for (const RunEntrySwitch& row : kRunEntrySwitches)
    if (settings.ReadSetting(row.setting, false)) switches.emplace_back(row.found[0]);
  return switches;
}

std::string desktopEntry(const config::SettingsTree& settings, const fs::path& executable, const fs::path& entryFile,
                         const RunEntryKind& kind) {
  std::vector<std::string> argv;
  // For RunOnce, sh receives the entry path as $0: the script deletes that file, then execs the
  // remaining arguments, which are the program and its switches.
  if (kind.removesItself) argv = {"sh", "-c", "rm -f \"$0\"; exec \"$@\"", entryFile.string()};
  argv.push_back(executable.string());
  for (std::string& s : commandSwitches(settings)) argv.push_back(std::move(s));
  std::string exec;
  for (const std::string& arg : argv) exec += (exec.empty() ? "" : " ") + desktopExecArgument(arg);
  // The plain command is stored again under kCommandKey because Exec may carry the sh wrapper;
  // entryCommand prefers that key.
  return "[Desktop Entry]\nType=Application\nName=Tarvex - Kolvane\n" + std::string(kExecKey) + exec + "\n" +
         kCommandKey + runEntryCommand(settings, executable) + "\nX-GNOME-Autostart-enabled=true\n";
}

void appendHistory(const fs::path& history, const fs::path& executable, const std::string& command,
                   const RunEntryKind& kind, std::time_t now) {
  // Folder failures go into the error code and the stream is never checked, so history problems do
  // not stop the entry write.
  std::error_code ec;
  fs::create_directories(history.parent_path(), ec);
  std::ofstream out(history, std::ios::app | std::ios::binary);
  out << "When:       " << platform::localTimeText(now, "%Y-%m-%d %H:%M:%S") << "\nWho:        " << executable.string() << "\nRun Entry:  " << kRunEntryName
      << "\nExecutable: " << command << "\nReason:     SetRuntries from settings to " << kind.historyName << "\n\n";
}

// What the entry starts: the command kept beside Exec, which names the
// program and its switches without the self-removal around them.
std::optional<std::string> entryCommand(const fs::path& entryFile) {
  std::ifstream in(entryFile, std::ios::binary);
  // A file that cannot be opened yields nullopt, which mapRunEntriesToSettings treats as no entry.
  if (!in) return std::nullopt;
  std::string line;
  std::string exec;
  while (std::getline(in, line)) {
    if (line.starts_with(kCommandKey)) return line.substr(std::string_view(kCommandKey).size());
    if (line.starts_with(kExecKey)) exec = line.substr(std::string_view(kExecKey).size());
  }
  // Without the command key the raw Exec value is used; a file with neither key yields an empty
  // command that still counts as an entry.
  return exec;
}

}  // namespace

fs::path autostartFolder() { return platform::xdgConfigHome() / "autostart"; }

std::string runEntryCommand(const config::SettingsTree& settings, const fs::path& executable) {
  std::string command = "\"" + executable.string() + "\"";
  for (const std::string& s : commandSwitches(settings)) command += " " + s;
  return command;
}

void writeRunEntries(const config::SettingsTree& settings, const fs::path& executable, const RunEntryPlaces& places,
                     std::time_t now) {
  for (const RunEntryKind& kind : kRunEntryKinds) {
    const fs::path entryFile = places.autostart / kind.fileName;
    // An unchecked radio node removes the file; fs::remove returns false for an absent file and
    // throws only on a real failure.
    if (!settings.ReadSetting(kind.radioSetting, false)) {
      fs::remove(entryFile);
      continue;
    }
    fs::create_directories(places.autostart);
    platform::writeFileDurably(entryFile, desktopEntry(settings, executable, entryFile, kind), {.createFolders = true});
    appendHistory(places.history, executable, runEntryCommand(settings, executable), kind, now);
  }
}

void mapRunEntriesToSettings(config::SettingsTree& settings, const fs::path& autostart) {
  for (const RunEntryKind& kind : kRunEntryKinds) {
    const std::optional<std::string> command = entryCommand(autostart / kind.fileName);
    if (!command) continue;
    // An existing entry checks its radio node, while an absent one leaves the node as the
    // configuration file set it.
    settings.WriteSetting(kind.radioSetting, true);
    for (const RunEntrySwitch& row : kRunEntrySwitches) {
      bool found = false;
      for (const char* text : row.found) found = found || (text && command->find(text) != std::string::npos);
      // Boxes that are kept when missing can only be set to true here; the wait boxes follow the
      // entry exactly.
      if (found || row.clearedWhenMissing) settings.WriteSetting(row.setting, found);
    }
  }
}

}  // namespace kv::core
