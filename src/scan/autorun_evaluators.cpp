// AutoRun, AutoRunByValue and AutoRunByFilename over the scan's autorun
// entries; their field is expanded by the tools component alone, so without
// it they find nothing. Hits are written as result lines: the value, its program file
// when it exists, and the folders the rule asks for.
#include <set>
#include <string>

#include "rules/comma_text.h"
#include "scan/autorun_entries.h"
#include "scan/converter_lines.h"
#include "scan/evaluator_families.h"
#include "scan/system_rule.h"

namespace kv::scan {
namespace {

using rules::RuleContext;

// Which autorun rule is evaluated: ByData and ByValue match field 0 against the value name and
// expand field 1, while ByFilename expands field 0 and matches it against the data.
enum class Select { ByData, ByValue, ByFilename };

std::string withoutQuotes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '"') out += c;
  return out;
}

// "C:\A\b.exe" gives "C:\A\" and "b.exe".
std::pair<std::string, std::string> splitPath(std::string_view path) {
  // The folder part keeps its trailing backslash; a path without a backslash is all file name,
  // with an empty folder.
  const auto cut = path.rfind('\\');
  if (cut == std::string_view::npos) return {{}, std::string(path)};
  return {std::string(path.substr(0, cut + 1)), std::string(path.substr(cut + 1))};
}

bool containsFlagIfNoFile(std::string_view parameters) {
  std::string upper(parameters);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Searched anywhere in the upper-cased parameters, so the flag counts in any case.
  return upper.find("FLAGIFNOFILE=1") != std::string::npos;
}

// The folder of the entry's data, when the rule's folder name asks for it.
std::optional<std::string> reportedFolder(SystemRule& rule, std::string_view data, std::string_view folderName) {
  if (folderName.empty()) return std::nullopt;
  std::string folder = splitPath(withoutQuotes(data)).first;
  while (folder.ends_with('\\')) folder.pop_back();
  if (folder.empty()) return std::nullopt;
  // "*" reports the folder without checking that it exists.
  if (folderName == "*") return folder + "\\";
  const auto info = rule.files().info(folder);
  if (!info || !info.value().isDirectory()) return std::nullopt;
  // Otherwise the folder must be an existing directory whose last part equals folderName exactly:
  // "C:\P\Tool\t.exe" with "Tool" gives "C:\P\Tool\".
  if (splitPath(folder).second != folderName) return std::nullopt;
  return folder + "\\";
}

void evaluateAutorun(ScanContext& scan, SystemScanState& state, RuleContext& context, Select select) {
  SystemRule rule(scan, context);
  // The entries are read by the first autorun rule of a scan and then shared by all three
  // evaluators through the scan state.
  if (!state.autorunEntries) state.autorunEntries = readAutorunEntries(scan);
  const std::string parameters = rule.field(2);
  const bool flagIfNoFile = containsFlagIfNoFile(parameters);
  const auto exists = [&](std::string_view path) { return rule.fileExists(path); };
  const std::size_t expandedField = select == Select::ByFilename ? 0 : 1;
  // Indices already reported, so an entry matched by several expansions is reported once.
  std::set<std::size_t> reported;
  for (const std::string& expansion : toolsExpansions(scan, rule.field(expandedField))) {
    for (std::size_t i = 0; i < state.autorunEntries->size(); ++i) {
      if (reported.contains(i)) continue;
      const AutorunEntry& entry = (*state.autorunEntries)[i];
      std::string program;
      std::optional<std::string> folder;
      if (select == Select::ByFilename) {
        if (!rule.matches(expansion, entry.data)) continue;
        program = entry.data;
        folder = reportedFolder(rule, entry.data, rule.field(1));
      } else {
        if (!rule.matches(rule.field(0), entry.valueName)) continue;
        if (select == Select::ByData && !rule.matches(expansion, entry.data)) continue;
        program = autorunProgramPath(entry.data, exists);
        if (select == Select::ByValue) folder = reportedFolder(rule, entry.data, expansion);
      }
      const bool programExists = rule.fileExists(program);
      // When the program file does not exist, ByValue and ByFilename still count as a hit, while
      // ByData needs "FLAGIFNOFILE=1" in field 2.
      bool hit = programExists ? rule.advancedCheck(program, parameters) : select != Select::ByData || flagIfNoFile;
      // A reportable folder is enough on its own to report the entry, with only its folder line.
      if (!hit && !folder) continue;
      reported.insert(i);
      std::string lines;
      if (hit) {
        lines += registryValueLine(rule.mainType(), ftRegistryValue, "<$REG_AUTORUN> (" + entry.valueName + ")",
                                   entry.key, entry.valueName);
        if (programExists) {
          const auto [path, name] = splitPath(program);
          lines += fileLine(rule.mainType(), "<$FILE_PROG>", path, name);
        }
      }
      if (folder) lines += folderLine(rule.mainType(), "<$DIR_PROG>", *folder);
      // All lines for one entry go out in a single report.
      rule.reportLines(lines);
    }
  }
}

}  // namespace

void registerAutorunEvaluators(rules::RuleEvaluatorTable& table, EvaluatorState& state) {
  ScanContext& scan = state.scan;
  SystemScanState& system = state.systemState;
  // The lambdas hold references to the state's scan and system state, so those must outlive any
  // use of the table.
  table.add("AutoRun",
            [&scan, &system](RuleContext& context) { evaluateAutorun(scan, system, context, Select::ByData); });
  table.add("AutoRunByValue",
            [&scan, &system](RuleContext& context) { evaluateAutorun(scan, system, context, Select::ByValue); });
  table.add("AutoRunByFilename",
            [&scan, &system](RuleContext& context) { evaluateAutorun(scan, system, context, Select::ByFilename); });
}

}  // namespace kv::scan
