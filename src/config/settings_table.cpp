/*
 * Holds one static table of every node in the settings page, in the order the tree is built. Each
 * row gives the full path from the root, the node kind, the caption shown and the built-in check
 * state. SettingsTree's constructor turns each row into a node, using the text after the last
 * backslash as the key name and the text before it to find the parent. That lookup only works
 * because each group row comes before its children. Three groups hold radio nodes. Priority starts
 * on Normal. The SystemStart and StartmenuItem groups start with no radio checked, so nothing is
 * stored for them until the user picks one. Group rows carry false, since only check and radio
 * nodes are stored. The same key name can appear under different parents: AutoCheck sits under
 * ProgramStart, SystemStart and WebUpdate. These keys never clash, because each node is stored in
 * the section named by its parent's path.
 */
#include "config/settings_table.h"

namespace kv::config {

namespace {

// These three aliases only shorten the kind column of the rows below.
constexpr SettingKind G = SettingKind::Group;
constexpr SettingKind C = SettingKind::Check;
constexpr SettingKind R = SettingKind::Radio;

// Where no default is given elsewhere, the safe one: backups, confirmations
// and logs on, anything that runs or removes by itself off.
constexpr SettingRow kRows[] = {
    {"Main", G, "General", false},
    {"Main\\EasyMode", C, "Start in the default (easy) mode", true},
    {"Main\\AutoSave", C, "Save settings automatically", true},
    {"Main\\Confirmation", C, "Ask before removing or restoring anything", true},
    {"Main\\CreateBackups", C, "Back up everything before it is removed", true},
    {"Main\\CreateTrackBackups", C, "Back up usage tracks before they are removed", true},
    {"Main\\CreateSystemBackups", C, "Back up system entries before they are repaired", true},
    {"Main\\CreateSystemRestorePointSpyware", C, "Create a restore point before removing spyware", true},
    {"Main\\CreateSystemRestorePointInternals", C, "Create a restore point before repairing system entries", true},
    {"Main\\ConfirmRestorePoint", C, "Ask before creating a restore point", false},
    {"Main\\RecoveryAged", C, "Age of recovery: ", true},
    {"Main\\Legals", C, "Legal notice accepted", false},
    {"Main\\Compability", C, "Warn about incompatible software at start", true},
    {"Main\\IgnoreIncludeFileError", C, "Ignore errors in rule files", false},
    {"Main\\AlertSounds", G, "Sounds", false},
    {"Main\\AlertSounds\\AlertSpyFound", C, "Play a sound when problems were found", true},
    {"Main\\AlertSounds\\AlertNothingFound", C, "Play a sound when nothing was found", false},
    {"Main\\Priority", G, "Priority", false},
    {"Main\\Priority\\Idle", R, "Idle", false},
    {"Main\\Priority\\Lowest", R, "Lowest", false},
    {"Main\\Priority\\Lower", R, "Lower", false},
    {"Main\\Priority\\Normal", R, "Normal", true},
    {"Main\\Priority\\Higher", R, "Higher", false},
    {"Main\\Priority\\Highest", R, "Highest", false},
    {"Main\\Priority\\TimeCritical", R, "Time critical", false},
    {"Main\\Priority\\ApplicationOneCPU", C, "Run the program on one processor only", false},
    {"Main\\Priority\\ScannerOneCPU", C, "Run the scan on one processor only", false},

    {"Automation", G, "Automation", false},
    {"Automation\\OfferTempCleaner", C, "Offer to clean the temporary folders before a scan", true},
    {"Automation\\ProgramStart", G, "When the program starts", false},
    {"Automation\\ProgramStart\\AutoCheck", C, "Check for problems", false},
    {"Automation\\ProgramStart\\AutoFix", C, "Fix all problems found", false},
    {"Automation\\ProgramStart\\AutoImmunize", C, "Immunize", false},
    {"Automation\\ProgramStart\\DontAsk", C, "Fix without asking", false},
    {"Automation\\ProgramStart\\RerunAfterFix", C, "Check again after fixing", false},
    {"Automation\\ProgramStart\\WaitStart", C, "Wait before checking", false},
    {"Automation\\ProgramStart\\WaitMore", C, "Wait before closing", false},
    {"Automation\\ProgramStart\\WaitPrograms", C, "Wait while other programs run", false},
    {"Automation\\SystemStart", G, "When the system starts", false},
    {"Automation\\SystemStart\\AutoRun", R, "Start the program every time", false},
    {"Automation\\SystemStart\\RunOnce", R, "Start the program once", false},
    {"Automation\\SystemStart\\AutoCheck", C, "Check for problems", false},
    {"Automation\\SystemStart\\AutoFix", C, "Fix all problems found", false},
    {"Automation\\SystemStart\\AutoClose", C, "Close the program afterwards", false},
    {"Automation\\SystemStart\\WaitStart", C, "Wait before checking", false},
    {"Automation\\SystemStart\\WaitMore", C, "Wait before closing", false},
    {"Automation\\SystemStart\\WaitPrograms", C, "Wait while other programs run", false},
    {"Automation\\WebUpdate", G, "Updates", false},
    {"Automation\\WebUpdate\\AutoCheck", C, "Look for updates when the program starts", false},
    {"Automation\\WebUpdate\\RemindUpdate", C, "Remind me to look for updates every week", true},
    {"Automation\\WebUpdate\\UseProxy", C, "Use a proxy", false},

    {"Installation", G, "Installation", false},
    {"Installation\\StartmenuItem", G, "Start menu entry", false},
    {"Installation\\StartmenuItem\\Easy", R, "Start in the default mode", false},
    {"Installation\\StartmenuItem\\Advanced", R, "Start in the advanced mode", false},

    {"Look", G, "Appearance", false},
    {"Look\\BlindUser", C, "Interface for screen readers", false},
    {"Look\\HintOfTheDay", C, "Show a hint of the day", true},

    {"Logfile", G, "Log files", false},
    {"Logfile\\WriteCheckLog", C, "Write a log of every check", false},
    {"Logfile\\WriteFixLog", C, "Write a log of every fix", true},
    {"Logfile\\IncludeLogDetails", C, "Name each log after its date and time", true},
    {"Logfile\\OverwriteLog", C, "Start each log afresh", false},

    {"Expert", G, "Expert", false},
    {"Expert\\ShowResultsButtons", C, "Show the expert buttons of the results list", false},
    {"Expert\\ShowRecoveryButtons", C, "Show the expert buttons of the recovery list", false},
    {"Expert\\ShredTracks", C, "Shred usage tracks instead of deleting them", true},
    {"Expert\\Viewer", G, "Own viewer programs", false},
    {"Expert\\Viewer\\HelperUseFiles", C, "Open files with my own program", false},
    {"Expert\\Viewer\\HelperUseFolders", C, "Open folders with my own program", false},
    {"Expert\\Viewer\\HelperUseRegistry", C, "Open registry entries with my own program", false},

    {"BugReport", G, "Problem report", false},
    {"BugReport\\IncludeResults", C, "Include the results", true},
    {"BugReport\\IncludeSysInfo", C, "Include system information", true},
    {"BugReport\\IncludeStartup", C, "Include the startup list", true},
    {"BugReport\\IncludeBHO", C, "Include the browser helper objects", true},
    {"BugReport\\IncludeActiveX", C, "Include the ActiveX controls", true},
    {"BugReport\\IncludeProcessList", C, "Include the process list", true},
    {"BugReport\\IncludeBrowserPages", C, "Include the browser pages", true},
    {"BugReport\\IncludeWinsockLSPs", C, "Include the Winsock providers", true},
    {"BugReport\\IncludeUninstall", C, "Include the uninstall entries", true},
    {"BugReport\\IncludeServices", C, "Include the services", true},
    {"BugReport\\IncludeClipboardText", C, "Include the clipboard text", false},
};

}  // namespace

// Returns a view of the static array, so the span stays valid for the whole program run. Its order
// is the construction order: a row placed before its parent makes SettingsTree's constructor throw
// std::logic_error.
std::span<const SettingRow> settingsTable() { return kRows; }

}  // namespace kv::config
