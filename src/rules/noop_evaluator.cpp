// NoOp: a condition without a result. Its only field is an advanced parameter
// list; "filename" names the file to test. With "skipcount" it guards the
// rule lines after it.
#include <algorithm>

#include "rules/comma_text.h"
#include "rules/rule_evaluators.h"

namespace kv::rules {
namespace {

constexpr std::string_view kFileNameEntry = "filename=";

void evaluateNoOp(RuleContext& context) {
  const std::string& field = context.rule.fields.at(0);
  if (field.empty()) {
    context.state.hit = true;
    return;
  }
  std::vector<std::string> entries = splitParameterList(field);
  std::string path;
  const auto fileName = std::find_if(entries.begin(), entries.end(), [](const std::string& entry) {
    return std::string_view(entry).starts_with(kFileNameEntry);
  });
  if (fileName != entries.end()) {
    path = context.host.expandSingle(std::string_view(*fileName).substr(kFileNameEntry.size()));
    entries.erase(fileName);
  }
  context.state.hit = context.host.advancedCheck(path, joinParameterList(entries));
}

}  // namespace

void registerNoOpEvaluator(RuleEvaluatorTable& table) { table.add("NoOp", evaluateNoOp); }

}  // namespace kv::rules
