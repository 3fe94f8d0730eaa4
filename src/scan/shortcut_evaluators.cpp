// DesktopIcon, StartmenuItem, QuickLaunchIcon, their three ByLink kinds and
// AutoStart: shortcuts in the shell folders of every user and installation.
#include <array>
#include <set>
#include <string>

#include "platform/text_codec.h"
#include "scan/evaluator_families.h"
#include "scan/link_locations.h"
#include "scan/shell_folders.h"
#include "scan/system_rule.h"

namespace kv::scan {
namespace {

using rules::RuleContext;

// The link lists are built on the first request and kept in the shared state, so every shortcut
// rule of the scan reuses one listing.
const LinkLocations& linkLocations(ScanContext& scan, SystemScanState& state) {
  if (!state.linkLocations) state.linkLocations.emplace(scan.target, scan.scope);
  return *state.linkLocations;
}

// The program a target text names: without its quotes, cut at the first
// blank when a "." comes before it, and cut after ".EXE".
std::string programPath(std::string_view target) {
  // Example: "\"C:\Program Files\App\app.exe\" -x" loses its quotes; no "." precedes the first
  // blank, so it is not cut there, and the ".exe" cut yields "C:\Program Files\App\app.exe". By
  // contrast, "run.bat arg" is cut at the blank to "run.bat".
  std::string path;
  for (char c : target)
    if (c != '"') path += c;
  const auto blank = path.find(' ');
  const auto dot = path.find('.');
  if (blank != std::string::npos && dot != std::string::npos && dot < blank) path.resize(blank);
  // Only the first ".exe" counts, found without regard to case.
  if (const auto exe = platform::foldCase(path).find(".exe"); exe != std::string::npos) path.resize(exe + 4);
  return path;
}

std::string fileNameOf(std::string_view path) {
  // A path without a backslash is returned whole.
  const auto cut = path.rfind('\\');
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

void evaluateShortcut(ScanContext& scan, SystemScanState& state, RuleContext& context,
                      std::initializer_list<LinkList> lists) {
  SystemRule rule(scan, context);
  // Field 0 is the link-name pattern, field 1 the target (expanded), and field 2 the advanced
  // parameters.
  const std::string name = rule.field(0);
  const std::string parameters = rule.field(2);
  const LinkLocations& locations = linkLocations(scan, state);
  // Links are keyed by address, so a link reached through several expansions or lists is reported
  // once; the addresses stay valid because the lists live in the shared state.
  std::set<const LinkFile*> reported;
  for (const std::string& wanted : fieldExpansions(scan, rule.field(1)))
    for (LinkList which : lists)
      for (const LinkFile& link : locations.list(which)) {
        if (reported.contains(&link) || !rule.matches(name, link.name)) continue;
        // The whole target text can match, or, when the target is a path, the file name of the
        // program it starts.
        const bool byTarget = rule.matches(wanted, link.target) ||
                              (link.target.find('\\') != std::string::npos &&
                               rule.matches(wanted, fileNameOf(programPath(link.target))));
        if (!byTarget) continue;
        // A target that does not exist as a file skips the advanced check and still counts as a
        // hit.
        if (!parameters.empty() && rule.fileExists(link.target) && !rule.advancedCheck(link.target, parameters))
          continue;
        reported.insert(&link);
        rule.reportFile("<$FILE_LINK>", link.folder, link.name);
      }
}

// Shell folder names to resolve for machine and user, plus a subpath appended to each one.
struct LinkFolders {
  std::vector<std::string_view> common;
  std::vector<std::string_view> user;
  std::string_view below;
};

// Machine folders come first, then user folders; duplicates across the two are not removed here,
// and evaluateByLink removes them by folder and name instead.
std::vector<std::string> byLinkFolders(ScanContext& scan, const LinkFolders& folders) {
  std::vector<std::string> out;
  for (std::string_view name : folders.common)
    for (const ShellFolder& folder : commonShellFolders(scan.target, scan.scope, name))
      out.push_back(folder.path + std::string(folders.below));
  for (std::string_view name : folders.user)
    for (const ShellFolder& folder : userShellFolders(scan.target, scan.scope, name))
      out.push_back(folder.path + std::string(folders.below));
  return out;
}

void evaluateByLink(ScanContext& scan, RuleContext& context, const LinkFolders& where, std::string_view tag,
                    bool blankPartialOnly) {
  SystemRule rule(scan, context);
  const std::string flag = rule.field(1);
  // Example: for StartmenuItemByLink only " 1" turns on substring matching; for the other two
  // kinds, "1" does as well.
  const bool partial = flag == " 1" || (!blankPartialOnly && flag == "1");
  const std::string parameters = rule.field(2);
  // With tools present their filename comparison decides; otherwise the test is a plain
  // case-sensitive substring test, and an empty pattern never matches.
  const auto contains = [&](std::string_view text, std::string_view wanted) {
    if (scan.tools) return scan.tools->CompareFilenames(text, wanted);
    return !wanted.empty() && text.find(wanted) != std::string_view::npos;
  };
  const std::vector<std::string> folders = byLinkFolders(scan, where);
  std::set<std::string> reported;
  for (const std::string& wanted : fieldExpansions(scan, rule.field(0)))
    for (const std::string& folder : folders) {
      for (const LinkFile& link : readLinks(rule.files(), folder, false, scan.target.ansiCodePage())) {
        const bool hit = partial ? contains(link.target, wanted) || contains(link.arguments, wanted)
                                 : rule.matches(wanted, link.target) || rule.matches(wanted, link.arguments);
        if (!hit || reported.contains(folder + link.name)) continue;
        // With empty parameters SystemRule::advancedCheck passes, so only a non-empty list can
        // reject an existing target.
        if (rule.fileExists(link.target) && !rule.advancedCheck(link.target, parameters)) continue;
        reported.insert(folder + link.name);
        rule.reportFile(tag, folder, link.name);
      }
      // Internet shortcuts are not links, so a second listing of the folder finds the ".url" files
      // and compares their URLs without regard to case.
      const auto listing = rule.files().list(folder);
      if (!listing) continue;
      const std::string folded = platform::foldCase(wanted);
      for (const auto& entry : listing.value()) {
        if (entry.info.isDirectory() || !platform::endsWithNoCase(entry.name, ".url")) continue;
        const auto url = internetShortcutUrl(scan.target, folder + entry.name);
        if (!url || folded.empty() || reported.contains(folder + entry.name)) continue;
        const std::string foldedUrl = platform::foldCase(*url);
        // Partial mode needs the pattern inside the URL; otherwise the whole URL must equal the
        // pattern.
        if (partial ? foldedUrl.find(folded) == std::string::npos : foldedUrl != folded) continue;
        reported.insert(folder + entry.name);
        rule.reportFile(tag, folder, entry.name);
      }
    }
}

struct AutoStartFolder {
  std::string path;
  std::string_view tag;
};

// User folders of all four sources are listed before the machine folders; the Start Menu and
// Programs folders both carry the group-entry tag.
std::vector<AutoStartFolder> autoStartFolders(ScanContext& scan) {
  struct Source {
    std::string_view user;
    std::string_view common;
    std::string_view tag;
  };
  constexpr std::array<Source, 4> kSources = {{
      {"Startup", "Common Startup", "<$FILE_AUTOSTART>"},
      {"Desktop", "Common Desktop", "<$FILE_DESKTOPLINK>"},
      {"Start Menu", "Common Start Menu", "<$FILE_GROUPENTRY>"},
      {"Programs", "Common Programs", "<$FILE_GROUPENTRY>"},
  }};
  std::vector<AutoStartFolder> out;
  for (const Source& source : kSources)
    for (const ShellFolder& folder : userShellFolders(scan.target, scan.scope, source.user))
      out.push_back({folder.path, source.tag});
  for (const Source& source : kSources)
    for (const ShellFolder& folder : commonShellFolders(scan.target, scan.scope, source.common))
      out.push_back({folder.path, source.tag});
  return out;
}

void evaluateAutoStart(ScanContext& scan, RuleContext& context) {
  // With two fields the name is expanded and no parameters apply.
  const bool twoFields = context.rule.givenFieldCount <= 2;
  SystemRule rule(scan, context);
  const std::string parameters = twoFields ? std::string() : rule.field(2);
  const std::vector<std::string> names =
      twoFields ? fieldExpansions(scan, rule.field(0)) : std::vector<std::string>{rule.field(0)};
  std::set<std::string> reported;
  const auto report = [&](std::string_view tag, const std::string& folder, const std::string& fileName) {
    // The same folder and file is reported once, even when several names match it.
    if (reported.insert(folder + fileName).second) rule.reportFile(tag, folder, fileName);
  };
  for (const AutoStartFolder& folder : autoStartFolders(scan))
    for (const std::string& name : names) {
      if (name.empty()) continue;
      const auto listing = rule.files().list(folder.path);
      if (!listing) continue;
      bool matched = false;
      for (const auto& entry : listing.value()) {
        if (entry.info.isDirectory() || !rule.matches(name, entry.name)) continue;
        matched = true;
        if (rule.advancedCheck(folder.path + entry.name, parameters)) report(folder.tag, folder.path, entry.name);
      }
      // Links are searched only when no file in the folder matched the name, even if every
      // matching file failed its advanced check.
      if (matched) continue;
      for (const LinkFile& link : readLinks(rule.files(), folder.path, false, scan.target.ansiCodePage())) {
        // Link targets and arguments are matched as case-sensitive substrings, and such hits
        // always carry the autostart tag, whatever the folder.
        const bool named = rule.matches(name, link.target, rules::MatchMode::Substring, rules::CaseMode::Sensitive) ||
                           rule.matches(name, link.arguments, rules::MatchMode::Substring, rules::CaseMode::Sensitive);
        if (named && rule.advancedCheck(link.target, parameters)) report("<$FILE_AUTOSTART>", folder.path, link.name);
      }
    }
}

// Desktop shortcuts come straight from the desktop folders; Quick Launch sits below each AppData
// folder.
const LinkFolders kDesktopFolders{{"Common Desktop"}, {"Desktop"}, {}};
const LinkFolders kStartMenuFolders{
    {"Common Start Menu", "Common Programs", "Common Startup"}, {"Start Menu", "Startup", "Programs"}, {}};
const LinkFolders kQuickLaunchFolders{{"Common AppData"}, {"AppData"}, "Microsoft\\Internet Explorer\\Quick Launch\\"};

}  // namespace

// Each lambda keeps references to the scan and the shared state, which must outlive the table.
void registerShortcutEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state) {
  ScanContext& scan = state.scan;
  SystemScanState& system = state.systemState;
  table.add("DesktopIcon", [&scan, &system](RuleContext& context) {
    evaluateShortcut(scan, system, context, {LinkList::Desktop, LinkList::CommonDesktop});
  });
  table.add("QuickLaunchIcon", [&scan, &system](RuleContext& context) {
    evaluateShortcut(scan, system, context, {LinkList::QuickLaunch, LinkList::CommonQuickLaunch});
  });
  table.add("StartmenuItem", [&scan, &system](RuleContext& context) {
    evaluateShortcut(scan, system, context,
                     {LinkList::StartMenu, LinkList::CommonStartMenu, LinkList::Programs, LinkList::CommonPrograms,
                      LinkList::Startup, LinkList::CommonStartup});
  });
  table.add("DesktopIconByLink", [&scan](RuleContext& context) {
    evaluateByLink(scan, context, kDesktopFolders, "<$FILE_DESKTOPLINK>", false);
  });
  // Its partial flag is " 1" alone: an unquoted field cannot begin with a blank.
  table.add("StartmenuItemByLink", [&scan](RuleContext& context) {
    evaluateByLink(scan, context, kStartMenuFolders, "<$FILE_STARTMENUITEM>", true);
  });
  table.add("QuickLaunchIconByLink", [&scan](RuleContext& context) {
    evaluateByLink(scan, context, kQuickLaunchFolders, "<$FILE_QUICKLAUNCH>", false);
  });
  table.add("AutoStart", [&scan](RuleContext& context) { evaluateAutoStart(scan, context); });
}

}  // namespace kv::scan
