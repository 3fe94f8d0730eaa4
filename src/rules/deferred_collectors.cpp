// CLSID, Interface and Typelib rules are not evaluated while their file is
// read: each goes, with its product, to the collector of its kind, and the
// COM passes evaluate the collected lists after all files.
#include <array>

#include "rules/comma_text.h"
#include "rules/rule_evaluators.h"

namespace kv::rules {
namespace {

using CollectorList = std::vector<std::string> TParseParams::*;

struct DeferredKind {
  std::string_view kind;
  CollectorList list;
};

constexpr std::array<DeferredKind, 3> kDeferredKinds = {{
    {"CLSID", &TParseParams::CLSIDRules},
    {"Interface", &TParseParams::InterfaceRules},
    {"Typelib", &TParseParams::TypelibRules},
}};

}  // namespace

void registerDeferredCollectors(RuleEvaluatorTable& table) {
  for (const DeferredKind& deferred : kDeferredKinds)
    table.add(deferred.kind, [list = deferred.list](RuleContext& context) {
      if (!context.collectors) return;
      (context.collectors->*list)
          .push_back(quoteField(context.state.product) + "," + joinCommaText(context.rule.fields));
    });
}

}  // namespace kv::rules
