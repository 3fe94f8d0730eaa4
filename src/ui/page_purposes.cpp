/*
 * Maps a page's object name to a one-line text saying what the page is for. The table is a
 * constexpr array of name and purpose pairs, searched front to back. The returned views point into
 * string literals, so they stay valid for the whole run of the program.
 */
#include "ui/page_purposes.h"

#include <utility>

namespace kv::ui {
namespace {

// A key must match the name passed to pagePurpose exactly, case included. The order of entries
// matters only if a key repeats, and then the first one wins.
constexpr std::pair<std::string_view, std::string_view> kPurposes[]{
    {"tabResults", "Check the installation for problems, choose what to remove and fix it; every fix is backed up."},
    {"tabRecovery", "Undo a fix from its backup, or delete backups you no longer need."},
    {"tabImmunize", "Protect the browsers and the hosts file against known bad sites, cookies and controls."},
    {"tabUpdate", "Look for new detection rules and install them; the program reloads them as soon as they arrive."},
    {"tabLanguages", "Choose the language of the program's texts."},
    {"tabFilesets", "Choose which rule files a scan uses."},
    {"tabSettings", "Change how the program scans, fixes and starts."},
    {"tabDirs", "Folders whose downloaded files are checked as well."},
    {"tabSkins", "Choose the look of the window."},
    {"tabScheduler", "Run scans and updates at set times."},
    {"tabExcludeProducts", "Products that scans leave out."},
    {"tabExcludeCookies", "Cookies that are never reported or removed."},
    {"tabExcludeExtensions", "File extensions whose usage tracks are kept."},
    {"tabExcludeSingles", "Single detections that scans leave out."},
    {"tabExcludeSystemInternals", "Findings of the system internals check that are no longer reported."},
    {"tabToolsReport", "A report of the installation's startup entries, browser add-ons, services and more."},
    {"tabBugReport", "Prepare a report of a problem with the program."},
    {"tabToolsShredder", "Destroy files beyond recovery."},
    {"tabToolsResident", "Watch the registry and the hosts file for changes."},
    {"tabToolsActiveX", "The ActiveX controls the browser has downloaded; disable or remove them."},
    {"tabToolsBHOs", "The add-ons Internet Explorer loads; disable or enable them."},
    {"tabToolsBrowserPages", "The browsers' start and search pages; reset the ones that were changed."},
    {"tabToolsIETweaks", "Settings of Internet Explorer that spyware likes to lock."},
    {"tabToolsHosts", "The names the hosts file maps to addresses; remove entries or restore a saved copy."},
    {"tabToolsProcesses", "The programs that run on the installation."},
    {"tabToolsSystemInternals", "Broken registry references: missing files, wrong paths and stale entries."},
    {"tabToolsStartup", "Everything that starts with Windows or a user's logon; disable, enable or change it."},
    {"tabToolsUninstall", "The installed programs' uninstall entries."},
    {"tabToolsWinsock", "The network providers Windows loads into every program."},
    {"tabLicense", "The terms under which the program may be used."},
    {"tabCredits", "Whose work the program builds on."},
    {"tabDonations", "How to support the program."},
    {"tabStatistics", "How many problems scans have found and removed."},
};

}  // namespace

// A linear scan over the table, which is fine for a few dozen entries. An unknown name gets an
// empty view, so a caller tells found from not found by testing empty().
std::string_view pagePurpose(std::string_view pageName) {
  for (const auto& [name, purpose] : kPurposes)
    if (name == pageName) return purpose;
  return {};
}

}  // namespace kv::ui
