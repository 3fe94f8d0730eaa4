/*
 * Converts between a service entry's action text and the ServiceActions flags. Both directions
 * walk one table of word and member-pointer pairs, so they share the same words and the same
 * order.
 */
#include "scan/service_actions.h"

#include <array>

namespace kv::scan {
namespace {

struct ActionWord {
  std::string_view word;
  bool ServiceActions::*flag;
};

constexpr std::array<ActionWord, 6> kActionWords = {{
    {"stop", &ServiceActions::stop},
    {"terminate", &ServiceActions::terminate},
    {"deactivate", &ServiceActions::deactivate},
    {"manual", &ServiceActions::manual},
    {"deletefile", &ServiceActions::deleteFile},
    {"renamefile", &ServiceActions::renameFile},
}};

}  // namespace

ServiceActions parseServiceActions(std::string_view text) {
  ServiceActions actions;
  // Each word is a plain substring search, so "stop,deletefile" turns on stop and deleteFile, and
  // unknown words are ignored.
  for (const auto& action : kActionWords) actions.*action.flag = text.find(action.word) != std::string_view::npos;
  return actions;
}

std::string serviceActionsText(const ServiceActions& actions) {
  std::string text;
  for (const auto& action : kActionWords) {
    if (!(actions.*action.flag)) continue;
    if (!text.empty()) text += ',';
    text += action.word;
  }
  return text;
}

}  // namespace kv::scan
