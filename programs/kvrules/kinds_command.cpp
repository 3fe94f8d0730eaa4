/*
 * Prints each entry of the rule-kind table with its name, category, field range, syntax, example
 * and description. A kind whose atLeast is zero is marked as for plug-ins only. The command takes
 * no file name.
 */
#include <iostream>

#include "commands.h"
#include "rules/kind_registry.h"

namespace kvrules {

int kindsCommand(const Args& args) {
  expectPositional(args, 0);
  for (const auto& kind : kv::rules::ruleKindRegistry()) {
    const bool evaluated = kind.atLeast > 0;
    std::cout << kind.name << " (" << kind.category << ", " << kind.minFields << " to " << kind.maxFields
              << " fields" << (evaluated ? "" : ", plug-ins only") << ")\n"
              << "  syntax:  " << kind.syntax << "\n"
              << "  example: " << kind.example << "\n"
              << "  " << kind.description << "\n";
  }
  return 0;
}

}  // namespace kvrules
