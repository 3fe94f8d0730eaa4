#include "rules/rule_placeholders.h"

#include <memory>
#include <optional>

#include "rules/ansi_case.h"
#include "rules/name_value_list.h"
#include "rules/text_lines.h"

namespace kv::rules {
namespace {

constexpr std::string_view kRegMatchOpen = "<$REGMATCH";
constexpr std::string_view kEnvOpen = "<$ENV(";
constexpr std::string_view kEnvClose = ")>";

// The capture number "0" to "10" written after "<$REGMATCH", if it is one.
std::optional<std::size_t> captureNumber(std::string_view digits) {
  if (digits == "10") return 10;
  if (digits.size() == 1 && digits[0] >= '0' && digits[0] <= '9') return static_cast<std::size_t>(digits[0] - '0');
  return std::nullopt;
}

}  // namespace

// Both replacements go once through the text and never search what they
// put in: a capture or a variable read from the target is taken as it is.
std::string replaceRegMatches(std::string text, const std::vector<std::string>& captures) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = text.find(kRegMatchOpen); at != std::string::npos; at = text.find(kRegMatchOpen, at)) {
    const std::size_t digits = at + kRegMatchOpen.size();
    const std::size_t close = text.find_first_not_of("0123456789", digits);
    const auto n = close == std::string::npos || text[close] != '>'
                       ? std::nullopt
                       : captureNumber(std::string_view(text).substr(digits, close - digits));
    if (!n) {
      at = digits;
      continue;
    }
    out.append(text, copied, at - copied);
    if (*n < captures.size()) out += captures[*n];
    copied = at = close + 1;
  }
  out.append(text, copied);
  return out;
}

std::string replaceEnvironment(std::string text, const EnvironmentLookup& lookup) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  // The first ")>" at or after the name being read; it serves every
  // opening before it, so the text is searched for closings once.
  std::size_t close = 0;
  for (std::size_t at = text.find(kEnvOpen); at != std::string::npos; at = text.find(kEnvOpen, at)) {
    out.append(text, copied, at - copied);
    const std::size_t nameStart = at + kEnvOpen.size();
    if (close != std::string::npos && close < nameStart) close = text.find(kEnvClose, nameStart);
    if (close == std::string::npos) {
      copied = at = nameStart;
      continue;
    }
    out += lookup(std::string_view(text).substr(nameStart, close - nameStart));
    copied = at = close + kEnvClose.size();
  }
  out.append(text, copied);
  return out;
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
