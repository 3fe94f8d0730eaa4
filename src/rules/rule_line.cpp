/*
 * Sorts one rule-file line into product header, rule or other. Lines longer than three characters
 * first lose their "##" and "#%" prefixes. A "::" line then becomes a header, and a "0x" line
 * gives up its ID before the rule test, which every line goes through.
 */
#include "rules/rule_line.h"

namespace kv::rules {
namespace {

// Each prefix goes with the character that follows it.
constexpr std::size_t kPrefixWithFiller = 3;
constexpr std::size_t kShortLine = 3;
constexpr std::string_view kHeaderPrefix = "::";
constexpr std::string_view kIdPrefix = "0x";
constexpr std::size_t kIdLength = 8;

// Drops every byte at or below a space from both ends, so tabs, CR and other control bytes go as
// well as spaces.
std::string_view trimControls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

void dropPrefix(std::string& line, std::string_view prefix) {
  if (std::string_view(line).starts_with(prefix)) line.erase(0, kPrefixWithFiller);
}

}  // namespace

std::string stripEncodingPrefixes(std::string line) {
  if (line.size() <= kShortLine) return line;
  dropPrefix(line, "##");
  dropPrefix(line, "#%");
  return line;
}

RuleLine classifyRuleLine(std::string line) {
  RuleLine result;
  if (line.size() > kShortLine) {
    line = stripEncodingPrefixes(std::move(line));
    if (std::string_view(line).starts_with(kHeaderPrefix)) {
      // ":: Tools | note" gives "Tools " before trimming and "Tools" after it; the character right
      // after "::" is dropped whatever it is.
      const std::string_view text = std::string_view(line).substr(std::min(line.size(), kPrefixWithFiller));
      result.lineClass = RuleLine::Class::ProductHeader;
      result.productName = trimControls(text.substr(0, text.find('|')));
      return result;
    }
    if (std::string_view(line).starts_with(kIdPrefix) && line.find(':') != std::string::npos) {
      // The eight characters after "0x" are taken as they are, even when the first ':' comes
      // sooner; the line then keeps only what follows that ':'.
      result.prefixId = line.substr(kIdPrefix.size(), kIdLength);
      line.erase(0, line.find(':') + 1);
    }
  }
  const bool isRule =
      !line.empty() && line.front() != '/' && line.front() != ':' && line.find(':') != std::string::npos;
  if (!isRule) {
    // A "0x" line whose remainder is no rule keeps no ID.
    result.prefixId.reset();
    return result;
  }
  const std::size_t colon = line.find(':');
  result.lineClass = RuleLine::Class::Rule;
  result.kind = line.substr(0, colon);
  result.rawFields = line.substr(colon + 1);
  return result;
}

}  // namespace kv::rules
