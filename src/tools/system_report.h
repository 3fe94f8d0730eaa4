// The system report: one plain-text document for a human expert, made of
// sections (the last scan's results, the system information, the startup,
// helper, ActiveX, process, browser-page, Winsock, uninstall and service
// lists, the clipboard's text), each framed by an empty line, its title and
// an empty line. Every list is refreshed just before its lines are taken.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/clsid_lists.h"
#include "tools/service_list.h"
#include "tools/startup_list.h"
#include "tools/uninstall_list.h"
#include "tools/winsock_list.h"

namespace kv::tools {

struct ReportSections {
  bool results = true;
  bool systemInformation = true;
  bool startup = true;
  bool helpers = true;
  bool activeX = true;
  bool processes = true;
  bool browserPages = true;
  bool winsock = true;
  bool uninstall = false;
  bool services = false;
  // Helpers and providers known as legitimate are left out.
  bool skipHarmless = false;
  // Only given when the user asked for it; empty text gives no section.
  std::optional<std::string> clipboardText;

  // What "save full report" writes: every list, the known-good left out.
  static ReportSections Full();
};

// The lists behind the sections; the window keeps them, so its pages show
// what the last report refreshed.
struct ReportLists {
  TStartupList& startup;
  TCLSIDManager& helpers;
  TLSPList& winsock;
  TServiceList& services;
  TUninstallList& uninstall;
};

struct ReportSources {
  std::filesystem::path programFolder;  // its files head a report without scan results
  std::vector<std::string> resultLines;  // the last scan's results as text; empty for none
};

std::vector<std::string> ComposeSystemReport(TargetFiles& files, ReportLists& lists, const ReportSources& sources,
                                             const ReportSections& sections);

// The program's version line and its file list, as every tool export
// begins.
std::vector<std::string> ProgramFilesHeader(const std::filesystem::path& programFolder);

// The start and search pages that the list file "Browserpages.tvs" names,
// each in every user hive and installation it applies to: the value's path,
// then two blanks and its data. Nothing when the list file is missing.
std::vector<std::string> BrowserPageLines(const platform::WindowsTarget& target, const std::filesystem::path& listFile);

}  // namespace kv::tools
