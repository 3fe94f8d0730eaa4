/*
 * Runs one rule file through the scan. Each line is classified, product headers reset the
 * per-product state, and each rule line that is not skipped is parsed and routed to a plug-in, to
 * an evaluator from the table or to the unknown-rules log. The shared scan state carries the
 * product, rule id, captures, hit flag and skip counter from line to line, so lines must run in
 * file order. An exception from one line is reported to the host and the next line still runs.
 */
#include "rules/rule_file_processor.h"

#include <exception>

#include "config/messages.h"
#include "rules/comma_text.h"
#include "rules/include_file.h"
#include "rules/kind_registry.h"
#include "rules/rule_dispatch.h"
#include "rules/rule_line.h"
#include "rules/rule_parser.h"

namespace kv::rules {
namespace {

constexpr std::string_view kFileNamePlaceholder = "%s";

// Puts the file name in place of the first "%s" only; a message without one comes back unchanged.
std::string withFileName(std::string text, const std::string& fileName) {
  const std::size_t at = text.find(kFileNamePlaceholder);
  if (at != std::string::npos) text.replace(at, kFileNamePlaceholder.size(), fileName);
  return text;
}

// The host's ruleDone gets the negation of this, and kinds outside the built-in list count as not
// deferred.
bool isDeferred(const std::string& kind) {
  const TValidTviCommand* evaluated = findEvaluatedKind(kind);
  return evaluated && evaluated->deferred;
}

}  // namespace

struct RuleFileProcessor::FileRun {
  std::string fileName;
  TParseParams* collectors;
  RuleFileGroup group;
  int unknownRules = 0;
};

RuleFileProcessor::RuleFileProcessor(RuleScanHost& host, const RuleEvaluatorTable& evaluators,
                                     const PlugInKindRegistry& plugins, RuleFileProcessorOptions options)
    : host_(host),
      evaluators_(evaluators),
      plugins_(plugins),
      options_(std::move(options)),
      errorsLog_(options_.dataFolder, options_.clock) {}

std::chrono::steady_clock::duration RuleFileProcessor::processFile(const std::filesystem::path& file,
                                                                   TParseParams* collectors,
                                                                   RuleFileGroup group) {
  const auto start = std::chrono::steady_clock::now();
  // Returns before reading, so a skipped spyware file reports a zero duration.
  if (!collectors && group == RuleFileGroup::Spyware) return {};
  // Read before StartFile, so a file that cannot be read throws while the state of the previous
  // file is still in place.
  const std::vector<std::string> lines = readRuleFileLines(file);
  state_.StartFile();
  FileRun run{file.string(), collectors, group};
  for (const std::string& line : lines) {
    try {
      processLine(run, line);
    } catch (const std::exception& error) {
      host_.lineError(config::Message("ScanSearchException"),
                      state_.product + " [" + std::to_string(state_.rulesInProduct) + " - $" + state_.ruleId +
                          "] (" + error.what() + ")");
    }
  }
  // Clears the rule id the host shows once the file ends.
  host_.ruleIdChanged({});
  // One warning per file, however many of its rules were unknown.
  if (run.unknownRules > 0)
    host_.includeFileWarning(withFileName(config::Message("WarningIncludeFile"), run.fileName));
  return std::chrono::steady_clock::now() - start;
}

void RuleFileProcessor::processLine(FileRun& run, const std::string& text) {
  host_.waitItemDelay();
  // Cleared first so an error before parsing reports no id left over from the previous rule.
  state_.ruleId.clear();
  const RuleLine line = classifyRuleLine(text);
  if (line.lineClass == RuleLine::Class::ProductHeader) {
    state_.product = line.productName;
    state_.rulesInProduct = 0;
    state_.captures.clear();
    host_.productStarted(state_.product);
    return;
  }
  // Headers are taken even after a stop request, since the stop check comes after them.
  if (host_.stopRequested() || line.lineClass != RuleLine::Class::Rule) return;
  // Only rule lines count down the skip, so comments and blank lines between rules do not use it
  // up, and skipped rules add nothing to rulesInProduct.
  if (state_.skipCounter > 0) {
    --state_.skipCounter;
    return;
  }
  // Checked for each rule, so every rule of a left-out product is passed over without parsing.
  if (host_.isProductLeftOut(state_.product)) return;

  state_.hit = false;
  ++state_.rulesInProduct;
  state_.extraInfo = {{"Product", state_.product}};
  // The environment is fetched from the host only when the parser asks for it.
  RuleParseInputs inputs{&state_.captures, [this] { return host_.environment(); }, options_.buildDate};
  ParsedRule rule = parseRule(line, inputs);
  state_.ruleId = rule.ruleId;
  host_.ruleIdChanged(rule.ruleId);
  // The rule's own skip count waits in pendingSkip and takes effect only if the evaluation sets
  // hit.
  state_.skipCounter = 0;
  state_.pendingSkip = rule.skipCount;

  evaluateRule(run, rule);

  // E.g. a hit on a rule with skip count 3 passes over the next three rules; without a hit, none
  // is skipped.
  if (state_.hit) state_.skipCounter = state_.pendingSkip;
  host_.ruleDone(run.fileName, rule, state_.product, !isDeferred(rule.kind));
}

void RuleFileProcessor::evaluateRule(FileRun& run, ParsedRule& rule) {
  switch (routeOf(rule, plugins_)) {
    case RuleRoute::PlugIn:
      // A plug-in that returns no lines leaves hit false; otherwise the host decides the hit from
      // the lines.
      if (const auto lines = plugins_.doCheck(rule.kind, joinCommaText(rule.fields)))
        state_.hit = host_.plugInResults(*lines, state_.product);
      return;
    case RuleRoute::BuiltIn:
      if (const RuleEvaluator* evaluator = evaluators_.find(rule.kind)) {
        RuleContext context{rule, state_, host_, run.collectors, run.group, run.fileName};
        (*evaluator)(context);
        return;
      }
      // A built-in kind whose family the table lacks is reported as unknown:
      // the rule author sees it, where passing over it would hide the gap.
      break;
    case RuleRoute::Unknown:
      break;
  }
  // Only rules with no route to an evaluator reach here; each is counted for the file's warning
  // and logged.
  ++run.unknownRules;
  const auto given = static_cast<std::size_t>(rule.givenFieldCount);
  // Copies only the first givenFieldCount fields, the ones the line itself held.
  std::vector<std::string> fields(rule.fields.begin(), rule.fields.begin() + static_cast<std::ptrdiff_t>(given));
  errorsLog_.append({run.fileName, state_.product, std::move(fields), rule.ruleId});
}

}  // namespace kv::rules
