/*
 * Collects DownloadFile and DownloadDir rules while the rule files are read; runDownloadPass then
 * evaluates them. It lists the scan's configured folders and the recorded folders once each, using
 * a fresh DirectoryCache. Each listed file is reported for each file rule whose name, size
 * conditions and remaining advanced parameters it passes. A DownloadDir rule with parameters adds
 * its folder only when a file below it passes them. Progress advances one step per file rule.
 */
#include "scan/download_pass.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <set>

#include "platform/file_ops.h"
#include "platform/text_codec.h"
#include "rules/comma_text.h"
#include "scan/evaluator_families.h"
#include "scan/file_rule.h"
#include "scan/file_walk.h"
#include "scan/rule_evaluation.h"
#include "scan/size_conditions.h"
#include "scan/temporary_folders.h"

namespace kv::scan {
namespace {

using rules::RuleContext;

constexpr std::string_view kFileNameEntry = "filename=";

// The files of `folder`, and of its subfolders when `recursive`, without
// entering links or junctions.
std::vector<FoundFile> filesBelow(DirectoryCache& directories, const std::string& folder, bool recursive) {
  std::vector<FoundFile> found;
  // A depth-first stack of folders, each with its depth below `folder`. Pushed subfolder paths end
  // in a backslash.
  std::vector<std::pair<std::string, int>> pending{{folder, 0}};
  std::size_t visited = 0;
  // At most kMaxWalkFolders folders are listed; folders still pending after that are not visited.
  while (!pending.empty() && visited < kMaxWalkFolders) {
    auto [current, depth] = std::move(pending.back());
    pending.pop_back();
    ++visited;
    const FolderListing& listing = directories.listing(current);
    std::vector<std::size_t> all(listing.files.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    // All indices are passed, so found reads any missing sizes and leaves out files gone since the
    // listing.
    std::vector<FoundFile> files = directories.found(current, all);
    std::move(files.begin(), files.end(), std::back_inserter(found));
    // A folder at depth kMaxTreeDepth - 1 is listed, but its subfolders are not pushed.
    if (!recursive || depth + 1 >= platform::kMaxTreeDepth) continue;
    for (const std::string& sub : listing.subfolders) pending.emplace_back(current + sub + "\\", depth + 1);
  }
  return found;
}

// DownloadFile: file name, advanced file parameters. Evaluated by the pass.
void recordDownloadFile(FileScanState& state, RuleContext& context) {
  state.downloadFiles.push_back({.Filename = ruleField(context.rule, 0),
                                 .AdvParameters = ruleField(context.rule, 1),
                                 .Product = context.state.product,
                                 .RuleID = context.state.ruleId,
                                 .fileset = filesetName(context.ruleFile),
                                 .mainType = mainTypeOf(context.group)});
}

// DownloadDir: folder (multi), recursive flag, advanced file parameters. With
// parameters a folder is added only when a file their "filename" entry
// names lies in it and passes the rest.
void recordDownloadDir(ScanContext& scan, FileScanState& state, RuleContext& context) {
  FileRule rule(scan, context);
  const std::string folderField = rule.field(0);
  const bool recursive = rule.field(1) == "1";
  std::optional<std::string> fileName;
  std::vector<std::string> rest;
  for (std::string& entry : rules::splitParameterList(rule.field(2))) {
    // Only the first "filename=" entry gives the file name; a later one goes into the rest like
    // any other entry, and empty entries are dropped.
    if (!fileName && std::string_view(entry).starts_with(kFileNameEntry))
      fileName = entry.substr(kFileNameEntry.size());
    else if (!entry.empty())
      rest.push_back(std::move(entry));
  }
  // Any parameter makes the rule conditional, and a conditional rule without a filename entry adds
  // no folder.
  const bool conditional = fileName || !rest.empty();
  const std::string parameters = rules::joinParameterList(rest);
  for (const std::string& expansion : multiExpansions(scan, folderField)) {
    const std::string folder = usableFolder(expansion);
    // An expansion is skipped when usableFolder yields nothing or when placeholdersNamedFolders
    // rejects it.
    if (folder.empty() || !placeholdersNamedFolders(folderField, expansion)) continue;
    if (conditional) {
      if (!fileName) continue;
      const auto files = filesBelow(state.directories, folder, recursive);
      const bool holds = std::any_of(files.begin(), files.end(), [&](const FoundFile& file) {
        // The file name pattern is matched against the bare name, while the advanced check gets
        // the full path.
        return matches(scan, *fileName, file.name) && rule.advancedCheck(file.path(), parameters);
      });
      if (!holds) continue;
    }
    state.downloadFolders.push_back({folder, recursive});
  }
}

}  // namespace

void registerDownloadRecorders(rules::RuleEvaluatorTable& table, EvaluatorState& state) {
  ScanContext& scan = state.scan;
  FileScanState& files = state.fileState;
  table.add("DownloadFile", [&files](RuleContext& rule) { recordDownloadFile(files, rule); });
  table.add("DownloadDir", [&scan, &files](RuleContext& rule) { recordDownloadDir(scan, files, rule); });
}

void runDownloadPass(ScanContext& scan, FileScanState& state, rules::RuleScanHost& host,
                     const std::function<void(int)>& advance) {
  std::vector<DownloadFolder> folders;
  // Configured folders use the scan's subfolder flag and are walked before the folders the rules
  // recorded.
  for (const std::string& folder : scan.downloadFolders)
    if (std::string path = usableFolder(folder); !path.empty()) folders.push_back({path, scan.downloadSubfolders});
  folders.insert(folders.end(), state.downloadFolders.begin(), state.downloadFolders.end());

  // A listing of its own: the pass sees the folders as they are after the
  // rule files.
  DirectoryCache directories(state.files);
  std::vector<FoundFile> files;
  std::set<std::pair<std::string, bool>> listedFolders;  // folded path, recursive
  std::set<std::string> listedFiles;                     // folded path
  for (const DownloadFolder& folder : folders) {
    // One folder with both recursion flags is walked twice, but a file is kept once by its folded
    // full path.
    if (!listedFolders.insert({platform::foldCase(folder.path), folder.recursive}).second) continue;
    for (FoundFile& file : filesBelow(directories, folder.path, folder.recursive))
      if (listedFiles.insert(platform::foldCase(file.path())).second) files.push_back(std::move(file));
  }

  for (const TDownloadFileEntry& entry : state.downloadFiles) {
    // The size conditions are tested here against the listed size; the remaining parameters go to
    // the host's advanced check.
    const SizeConditions sizes = takeSizeConditions(entry.AdvParameters);
    const ResultSource source{entry.fileset, entry.RuleID, entry.Product};
    for (const FoundFile& file : files) {
      if (!matches(scan, entry.Filename, file.name) || !sizes.passes(file.size)) continue;
      if (!sizes.rest.empty() && !host.advancedCheck(file.path(), sizes.rest)) continue;
      addFileResult(scan, source,
                    {.usageTag = "<$FILE_DPF>", .path = file.folder, .fileName = file.name, .fixType = ftFile,
                     .mainType = entry.mainType});
    }
    // One step per file rule, whether or not any file matched it.
    if (advance) advance(1);
  }
}

}  // namespace kv::scan
