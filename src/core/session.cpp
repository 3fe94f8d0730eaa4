/*
 * Expands placeholders through the tools component when the session has one, and otherwise through
 * its tables; when the component gives no multi-line result, that also falls back to the tables.
 */
#include "core/session.h"

#include "rules/placeholder_expansion.h"

namespace kv::core {

std::string Session::expandSingle(std::string_view text) const {
  return tools ? tools->SolveEnv(text) : rules::expandPlaceholdersSingle(placeholders, text);
}

std::vector<std::string> Session::expandMulti(std::string_view text) const {
  if (tools)
    if (auto lines = tools->SolveEnvMulti(text)) return *std::move(lines);
  return rules::expandPlaceholdersMulti(placeholders, text);
}

}  // namespace kv::core
