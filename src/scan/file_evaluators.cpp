// The evaluators of the file kinds (File, TempFile, NTFile, StripADS,
// MoveFile). None changes the target: MoveFile records its moves in the
// scan's FileScanState for the fix.
#include <algorithm>
#include <array>
#include <optional>

#include "platform/text_codec.h"
#include "platform/win_path.h"
#include "rules/comma_text.h"
#include "scan/evaluator_families.h"
#include "scan/file_rule.h"
#include "scan/file_walk.h"
#include "scan/result_lines.h"
#include "scan/size_conditions.h"

namespace kv::scan {
namespace {

using rules::RuleContext;

constexpr std::string_view kRegexPrefix = "<regexpr>";

// The files `pattern` names that pass the rule's size entries and advanced
// check, each reported under `usageTag`. A regular expression leaves, after
// each hit, the groups of a match of the hit's whole path in the capture
// list.
void reportFiles(FileRule& rule, FileScanState& state, std::string_view usageTag, std::string_view pattern,
                 const SizeConditions& sizes) {
  const bool regex = patternModePrefix(pattern) == kRegexPrefix;
  if (regex) rule.captures().clear();
  for (const FoundFile& file : findFiles(rule.scan(), state.directories, pattern)) {
    if (!sizes.passes(file.size)) continue;
    const std::string path = file.path();
    if (!rule.advancedCheck(path, sizes.rest)) continue;
    if (regex) matches(rule.scan(), pattern, path, &rule.captures());
    rule.report({.usageTag = usageTag, .path = file.folder, .fileName = file.name, .fixType = ftFile});
  }
}

// File: usage tag, file pattern (multi), advanced file parameters.
void evaluateFile(ScanContext& scan, FileScanState& state, RuleContext& context) {
  FileRule rule(scan, context);
  const std::string patternField = rule.field(1);
  const SizeConditions sizes = takeSizeConditions(rule.field(2));
  for (const std::string& pattern : multiExpansions(scan, patternField))
    if (placeholdersNamedFolders(patternField, pattern)) reportFiles(rule, state, rule.field(0), pattern, sizes);
}

// TempFile: file name, advanced file parameters, a file name that replaces
// the first when given. Each temporary folder's label is the usage text.
void evaluateTempFile(ScanContext& scan, FileScanState& state, RuleContext& context) {
  FileRule rule(scan, context);
  const std::string replacement = rule.field(2);
  const std::string name = replacement.empty() ? rule.field(0) : replacement;
  if (name.empty()) return;
  const SizeConditions sizes = takeSizeConditions(rule.field(1));
  for (const TemporaryFolder& folder : state.temporaryFoldersOf(scan))
    reportFiles(rule, state, folder.label, patternInFolder(folder.path, name), sizes);
}

// NTFile: usage tag, file pattern, advanced file parameters. Only with the
// tools component, whose multi expansion it uses; the listing shows hidden
// and system files as any other. Hits are reported as result lines.
void evaluateNtFile(ScanContext& scan, FileScanState& state, RuleContext& context) {
  if (!scan.tools) return;
  FileRule rule(scan, context);
  const std::string patternField = rule.field(1);
  const std::string parameters = rule.field(2);
  const auto expansions = scan.tools->SolveEnvMulti(patternField);
  if (!expansions) return;
  std::string lines;
  for (const std::string& pattern : *expansions) {
    const auto last = pattern.rfind('\\');
    if (last == std::string::npos) continue;
    const auto folder = platform::WinPath::parse(pattern.substr(0, last + 1));
    if (!folder || !placeholdersNamedFolders(patternField, pattern)) continue;
    const std::string folderText = withTrailingBackslash(folder->str());
    for (const CachedFile& file : state.directories.listing(folderText).files) {
      const std::string path = folderText + file.name;
      if (!matches(scan, pattern, path) || !rule.advancedCheck(path, parameters)) continue;
      lines += "Tarvex|File:" +
               rules::joinCommaText({"File", "", folderText, file.name, "", "1"}) + "\r\n";
    }
  }
  if (!lines.empty() && addResultLines(scan, rule.source(), lines)) rule.hit();
}

// StripADS: usage tag, file pattern (multi), stream name pattern (single),
// advanced parameters for the carrier file and for the stream.
void evaluateStripAds(ScanContext& scan, FileScanState& state, RuleContext& context) {
  FileRule rule(scan, context);
  const std::string patternField = rule.field(1);
  const std::string streamPattern = scan.expandSingle(rule.field(2));
  const std::string carrierParameters = rule.field(3);
  const std::string streamParameters = rule.field(4);
  const SizeConditions streamSizes = takeSizeConditions(streamParameters, SizeEntryNames::FileSizeOnly);
  for (const std::string& pattern : multiExpansions(scan, patternField)) {
    const auto last = pattern.rfind('\\');
    if (last == std::string::npos) continue;
    const auto folder = platform::WinPath::parse(pattern.substr(0, last + 1));
    if (!folder || !placeholdersNamedFolders(patternField, pattern)) continue;
    std::string_view carrierPattern = pattern;
    while (carrierPattern.ends_with('\\')) carrierPattern.remove_suffix(1);
    for (const CachedStream& stream : state.streams.streams(folder->str())) {
      const std::string carrier = stream.carrierPath();
      if (!matches(scan, carrierPattern, carrier)) continue;
      // Rules name a stream as listed (":name:$DATA") or by its bare name.
      const std::string_view bare = std::string_view(stream.name).substr(1, stream.name.size() - 1 - 6);
      if (!matches(scan, streamPattern, stream.name) && !matches(scan, streamPattern, bare)) continue;
      if (!rule.advancedCheck(carrier, carrierParameters)) continue;
      if (!streamParameters.empty() &&
          (!streamSizes.passes(stream.size) || !rule.advancedCheck(carrier + stream.name, streamSizes.rest)))
        continue;
      rule.report({.usageTag = rule.field(0), .path = stream.carrierFolder, .fileName = stream.carrierName + stream.name,
                   .fixType = ftFile});
    }
  }
}

// Where a move of `source` to `destination` ends: inside `destination` when
// that is a folder.
std::string moveTarget(const platform::FileOps& files, const std::string& destination, std::string_view name) {
  const auto info = files.info(destination);
  if (info && info.value().isDirectory()) return withTrailingBackslash(destination) + std::string(name);
  return destination;
}

// MoveFile: source (multi), destination (single), advanced file parameters.
// Nothing moves during the scan: each move is recorded for the fix and
// shown as a result whose value is the destination. A move that would
// replace a file, or that another rule already asked for, is left out.
void evaluateMoveFile(ScanContext& scan, FileScanState& state, RuleContext& context) {
  FileRule rule(scan, context);
  const std::string sourceField = rule.field(0);
  const auto destination = platform::WinPath::parse(scan.expandSingle(rule.field(1)));
  if (!destination || destination->isRoot()) return;
  for (const std::string& source : multiExpansions(scan, sourceField)) {
    if (!placeholdersNamedFolders(sourceField, source)) continue;
    for (const FoundFile& file : findFiles(scan, state.directories, source)) {
      const std::string path = file.path();
      if (!rule.advancedCheck(path, rule.field(2))) continue;
      PendingMove move{path, moveTarget(state.files, destination->str(), file.name)};
      if (state.files.state(move.destination) != platform::PathState::Missing) {
        if (scan.note) scan.note("MoveFile: " + move.destination + " is taken or unknown; " + path + " stays");
        continue;
      }
      const bool asked = std::any_of(state.pendingMoves.begin(), state.pendingMoves.end(), [&](const PendingMove& m) {
        return platform::equalsNoCase(m.source, move.source) || platform::equalsNoCase(m.destination, move.destination);
      });
      if (asked) continue;
      if (rule.report({.path = file.folder, .fileName = file.name, .value = move.destination, .fixType = ftMoveFile}))
        state.pendingMoves.push_back(std::move(move));
    }
  }
}

using Evaluate = void (*)(ScanContext&, FileScanState&, RuleContext&);
struct FileKind {
  std::string_view name;
  Evaluate evaluate;
};
constexpr std::array<FileKind, 5> kFileKinds = {{
    {"File", evaluateFile},
    {"TempFile", evaluateTempFile},
    {"NTFile", evaluateNtFile},
    {"StripADS", evaluateStripAds},
    {"MoveFile", evaluateMoveFile},
}};

}  // namespace

void registerFileEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state) {
  ScanContext& scan = state.scan;
  FileScanState& files = state.fileState;
  for (const FileKind& kind : kFileKinds)
    table.add(kind.name,
              [&scan, &files, evaluate = kind.evaluate](RuleContext& rule) { evaluate(scan, files, rule); });
}

}  // namespace kv::scan
