#include "rules/rule_placeholders.h"

#include <memory>

#include "rules/ansi_case.h"
#include "rules/name_value_list.h"
#include "rules/text_lines.h"

namespace kv::rules {
namespace {

constexpr int kLastCapturePlaceholder = 10;
constexpr std::string_view kEnvOpen = "<$ENV(";
constexpr std::string_view kEnvClose = ")>";

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string replaceRegMatches(std::string text, const std::vector<std::string>& captures) {
  for (int n = 0; n <= kLastCapturePlaceholder; ++n) {
    const auto index = static_cast<std::size_t>(n);
    const std::string placeholder = "<$REGMATCH" + std::to_string(n) + ">";
    replaceAll(text, placeholder, index < captures.size() ? captures[index] : std::string());
  }
  return text;
}

std::string replaceEnvironment(std::string text, const EnvironmentLookup& lookup) {
  std::size_t at = 0;
  while ((at = text.find(kEnvOpen, at)) != std::string::npos) {
    const std::size_t nameStart = at + kEnvOpen.size();
    const std::size_t close = text.find(kEnvClose, nameStart);
    if (close == std::string::npos) {
      text.erase(at, kEnvOpen.size());
      continue;
    }
    const std::string value = lookup(std::string_view(text).substr(nameStart, close - nameStart));
    text.replace(at, close + kEnvClose.size() - at, value);
    at += value.size();
  }
  return text;
}

EnvironmentLookup environmentFromText(std::string_view text) {
  auto variables = std::make_shared<NameValueList>();
  for (const std::string& line : splitTextLines(text)) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) variables->emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return [variables](std::string_view name) { return valueOf(*variables, name); };
}

}  // namespace kv::rules
