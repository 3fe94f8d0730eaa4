#include "rules/target_facts.h"

#include "rules/text_lines.h"

namespace kv::rules {

TargetFacts parseTargetFacts(std::string_view text) {
  TargetFacts facts;
  for (const std::string& line : splitTextLines(text)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    if (name == "WindowsVersion") facts.windowsVersion = line.substr(equals + 1);
    else if (name == "IEVersion") facts.ieVersion = line.substr(equals + 1);
  }
  return facts;
}

std::string targetFactsText(const TargetFacts& facts) {
  return "WindowsVersion=" + facts.windowsVersion + "\nIEVersion=" + facts.ieVersion + "\n";
}

}  // namespace kv::rules
