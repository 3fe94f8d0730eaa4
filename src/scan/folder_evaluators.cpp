// The evaluators of the folder kinds: Directory (a folder, perhaps holding a
// named file) and TempDir (a folder in the temporary folders).
#include <algorithm>

#include "rules/comma_text.h"
#include "scan/evaluator_families.h"
#include "scan/file_rule.h"
#include "scan/file_walk.h"

namespace kv::scan {
namespace {

using rules::RuleContext;

constexpr std::string_view kFileNameEntry = "filename=";

// A Directory rule's parameters: the file its folders must hold, and the
// advanced parameters such a file must pass.
struct FolderConditions {
  std::optional<std::string> fileName;
  std::string rest;
};
FolderConditions folderConditions(std::string_view parameters) {
  FolderConditions conditions;
  std::vector<std::string> rest;
  for (std::string& entry : rules::splitCommaText(parameters)) {
    if (!conditions.fileName && std::string_view(entry).starts_with(kFileNameEntry))
      conditions.fileName = entry.substr(kFileNameEntry.size());
    else if (!entry.empty())
      rest.push_back(std::move(entry));
  }
  conditions.rest = rules::joinParameterList(rest);
  return conditions;
}

bool folderPasses(FileRule& rule, FileScanState& state, const std::string& folder,
                  const FolderConditions& conditions) {
  if (!conditions.fileName) return true;
  const std::string& name = *conditions.fileName;
  const bool inFolder = name.find('\\') == std::string::npos;
  const auto files = findFiles(rule.scan(), state.directories, inFolder ? patternInFolder(folder, name) : name);
  return std::any_of(files.begin(), files.end(),
                     [&](const FoundFile& file) { return rule.advancedCheck(file.path(), conditions.rest); });
}

// Directory: usage tag, folder or folder pattern (multi), advanced folder
// parameters (single, split as comma text). A drive root is never reported.
void evaluateDirectory(ScanContext& scan, FileScanState& state, RuleContext& context) {
  FileRule rule(scan, context);
  const std::string folderField = rule.field(1);
  const FolderConditions conditions = folderConditions(scan.expandSingle(rule.field(2)));
  for (const std::string& pattern : multiExpansions(scan, folderField)) {
    if (!placeholdersNamedFolders(folderField, pattern)) continue;
    for (const std::string& folder : findFolders(scan, state.directories, pattern))
      if (folderPasses(rule, state, folder, conditions))
        rule.report({.usageTag = rule.field(0), .path = folder, .fixType = ftDirectory});
  }
}

// TempDir: the folder name looked for directly below each temporary folder.
void evaluateTempDir(ScanContext& scan, FileScanState& state, RuleContext& context) {
  FileRule rule(scan, context);
  const std::string name = rule.field(0);
  if (name.empty() || name.find('\\') != std::string::npos) return;
  for (const TemporaryFolder& folder : state.temporaryFoldersOf(scan))
    if (const auto found = state.directories.subfolder(folder.path, name))
      rule.report({.usageTag = folder.tag, .path = folder.path + *found + "\\", .fixType = ftDirectory});
}

}  // namespace

void registerFolderEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state) {
  ScanContext& scan = state.scan;
  FileScanState& files = state.fileState;
  table.add("Directory", [&scan, &files](RuleContext& rule) { evaluateDirectory(scan, files, rule); });
  table.add("TempDir", [&scan, &files](RuleContext& rule) { evaluateTempDir(scan, files, rule); });
}

}  // namespace kv::scan
