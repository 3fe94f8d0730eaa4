/*
 * parseTargetFacts takes the three known names from "name=value" lines. targetFactsText writes
 * them in the same form, which parseTargetFacts reads back.
 */
#include "rules/target_facts.h"

#include <charconv>
#include <system_error>

#include "rules/text_lines.h"

namespace kv::rules {
namespace {

unsigned codePageOf(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only an unsigned decimal that fills the whole value and is not zero is taken: "65001" stays,
  // while "", "0", "1252x" and an overflowing number give the default.
  return error == std::errc() && end == text.data() + text.size() && value != 0 ? value : TargetFacts{}.ansiCodePage;
}

}  // namespace

TargetFacts parseTargetFacts(std::string_view text) {
  TargetFacts facts;
  for (const std::string& line : splitTextLines(text)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    // Names compare exactly, case included; a later line of a name overrides an earlier one.
    if (name == "WindowsVersion") facts.windowsVersion = line.substr(equals + 1);
    else if (name == "IEVersion") facts.ieVersion = line.substr(equals + 1);
    else if (name == "AnsiCodePage") facts.ansiCodePage = codePageOf(std::string_view(line).substr(equals + 1));
  }
  return facts;
}

std::string targetFactsText(const TargetFacts& facts) {
  return "WindowsVersion=" + facts.windowsVersion + "\nIEVersion=" + facts.ieVersion +
         "\nAnsiCodePage=" + std::to_string(facts.ansiCodePage) + "\n";
}

}  // namespace kv::rules
