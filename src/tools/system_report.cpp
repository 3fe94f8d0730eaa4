/*
 * Builds the system report as a vector of text lines. Each enabled section runs a lambda through
 * Composer, which frames it and turns an exception into a note so the remaining sections still
 * appear. Section order is fixed here. The helper lists are refreshed once up front because the
 * BHO and ActiveX sections share them, while every other list is refreshed inside its own lambda,
 * so a disabled section is never read.
 */
#include "tools/system_report.h"

#include <exception>
#include <functional>

#include "config/program_identity.h"
#include "rules/browser_pages.h"
#include "rules/build_checks.h"
#include "rules/list_file.h"
#include "scan/report_file_list.h"
#include "tools/process_list.h"
#include "tools/registry_places.h"
#include "tools/system_information.h"

namespace kv::tools {
namespace {

using platform::RegView;

// Strips trailing backslashes and ensures one leading backslash: "SOFTWARE\\Foo\\" becomes
// "\\SOFTWARE\\Foo", and "" becomes "\\".
std::string keyPathOf(const std::string& written) {
  std::string path = written;
  while (path.ends_with('\\')) path.pop_back();
  if (!path.starts_with('\\')) path.insert(0, "\\");
  return path;
}

// A page's data: strings as they are, a multi-string's lines joined.
std::string pageData(const platform::RegValue& value) {
  // Any other value type yields "", which BrowserPageLines skips as no page.
  if (value.type == platform::REG_SZ_T || value.type == platform::REG_EXPAND_SZ_T)
    return platform::regDataAsString(value.data);
  if (value.type != platform::REG_MULTI_SZ_T) return {};
  std::string joined;
  // The separator depends on whether anything was joined so far, so leading empty lines add none:
  // lines "", "a" give "a".
  for (const std::string& line : platform::regDataAsMultiString(value.data)) joined += (joined.empty() ? "" : "\r\n") + line;
  return joined;
}

std::vector<std::string> systemInformationLines(const platform::WindowsTarget& target) {
  // The operating-system line, then the installation line, then one line per recorded update.
  std::vector<std::string> lines{OperatingSystemLine(ReadWindowsVersion(target.registry())),
                                 "Installation: " + target.productName() + ", " +
                                     (target.is64Bit() ? "64-bit" : "32-bit") + ", " + target.systemRoot()};
  for (std::string& line : InstalledUpdateLines(target.registry())) lines.push_back(std::move(line));
  return lines;
}

// Holds a reference to the output vector, so it must not outlive it.
class Composer {
 public:
  explicit Composer(std::vector<std::string>& out) : out_(out) {}

  // A section whose reading fails keeps the lines it had and says why it
  // stopped; the report goes on.
  void section(const std::string& title, const std::function<std::vector<std::string>()>& lines) {
    // The title is written before lines() runs, so a section that throws still shows its heading
    // followed by the note.
    out_.emplace_back();
    out_.push_back("--- " + title + " ---");
    try {
      for (std::string& line : lines()) out_.push_back(std::move(line));
    } catch (const std::exception& e) {
      out_.push_back("(this section could not be read completely: " + std::string(e.what()) + ")");
    }
    out_.emplace_back();
  }

 private:
  std::vector<std::string>& out_;
};

}  // namespace

ReportSections ReportSections::Full() {
  // Starts from the defaults, so every section on by default stays on.
  ReportSections sections;
  sections.uninstall = true;
  sections.services = true;
  sections.skipHarmless = true;
  return sections;
}

std::vector<std::string> ProgramFilesHeader(const std::filesystem::path& programFolder) {
  std::vector<std::string> lines;
  scan::AppendFileList(lines, {}, scan::ReportFormat::Text,
                       {config::kProgramTitle, config::kProgramVersion, "", std::string(rules::kBuildDate), programFolder},
                       true);
  return lines;
}

std::vector<std::string> BrowserPageLines(const platform::WindowsTarget& target, const std::filesystem::path& listFile) {
  std::vector<std::string> listed;
  // A missing or unreadable list file gives no lines at all.
  if (!rules::ReadListFile(listFile, listed)) return {};
  const platform::Registry& registry = target.registry();
  const scan::RegistryScope scope = scopeOf(target);
  std::vector<std::string> lines;
  for (const rules::BrowserPageLocation& page : rules::parseBrowserPages(listed))
    for (const scan::RegistryLocation& at : scan::registryRuleLocations(page.rootName, keyPathOf(page.keyPath), scope, registry)) {
      const auto value = registry.value(at.root, at.keyPath, page.valueName, at.view);
      if (!value) continue;
      const std::string data = pageData(*value);
      if (data.empty()) continue;
      // " (32-bit)" marks only a value read through the 32-bit view of a 64-bit target.
      lines.push_back(platform::rootLongName(at.root) + at.keyPath + "\\" + page.valueName +
                      (at.view == RegView::View32 && target.is64Bit() ? " (32-bit)" : ""));
      lines.push_back("  " + data);
    }
  return lines;
}

std::vector<std::string> ComposeSystemReport(TargetFiles& files, ReportLists& lists, const ReportSources& sources,
                                             const ReportSections& sections) {
  const platform::WindowsTarget& target = files.target();
  const bool skip = sections.skipHarmless;
  std::vector<std::string> out;
  Composer composer(out);
  lists.helpers.Refresh();
  if (sections.results) {
    // With no scan results, the program's file header is written bare, without the Composer frame.
    if (sources.resultLines.empty()) {
      for (std::string& line : ProgramFilesHeader(sources.programFolder)) out.push_back(std::move(line));
    } else {
      composer.section("Search result list", [&] { return sources.resultLines; });
    }
  }
  if (sections.systemInformation) composer.section("System information", [&] { return systemInformationLines(target); });
  if (sections.startup)
    composer.section(lists.startup.LogListHeader(), [&] {
      // The startup list reads every location. Only the services section skips inactive items.
      lists.startup.Refresh(AllStartupLocations());
      return lists.startup.ReportLines(files, skip, false);
    });
  if (sections.helpers)
    composer.section(lists.helpers.BHOs().LogListHeader(), [&] { return lists.helpers.BHOs().ReportLines(files, skip, false); });
  if (sections.activeX)
    composer.section(lists.helpers.DPFs().LogListHeader(), [&] { return lists.helpers.DPFs().ReportLines(files, skip, false); });
  // Offline nothing runs: the section says so rather than look empty.
  if (sections.processes)
    composer.section("Process list", [] { return ProcessListLines(); });
  if (sections.browserPages)
    composer.section("Browser start & search pages list", [&] {
      return BrowserPageLines(target, sources.programFolder / "Includes" / "Browserpages.tvs");
    });
  if (sections.winsock)
    composer.section(lists.winsock.LogListHeader(), [&] {
      lists.winsock.Refresh();
      return lists.winsock.ReportLines(files, skip, false);
    });
  if (sections.uninstall)
    composer.section(lists.uninstall.LogListHeader(), [&] {
      lists.uninstall.Refresh();
      // Uninstall entries ignore skipHarmless and are always listed in full.
      return lists.uninstall.ReportLines(files, false, false);
    });
  if (sections.services)
    composer.section(lists.services.LogListHeader(), [&] {
      lists.services.Refresh();
      return lists.services.ReportLines(files, skip, true);
    });
  // An absent or empty clipboard text gives no section.
  if (sections.clipboardText && !sections.clipboardText->empty())
    composer.section("Clipboard contents", [&] { return std::vector<std::string>{*sections.clipboardText}; });
  return out;
}

}  // namespace kv::tools
