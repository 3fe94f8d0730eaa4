#include "immunize/registrable_domain.h"

namespace kv::immunize {

namespace {

// Whole labels only, so "disco.uk" is not taken for a "co.uk" domain.
bool endsWithLabels(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size() || text.substr(text.size() - tail.size()) != tail) return false;
  return text.size() == tail.size() || text[text.size() - tail.size() - 1] == '.';
}

}  // namespace

std::string zoneMapPath(std::string_view domain) {
  const bool threeLabels = endsWithLabels(domain, "co.uk") || endsWithLabels(domain, "co.jp") ||
                           endsWithLabels(domain, "ne.jp") || endsWithLabels(domain, "org.uk");
  const int labels = threeLabels ? 3 : 2;
  // The dot before the registrable part is the labels-th one from the end.
  int dots = 0;
  for (std::size_t i = domain.size(); i-- > 0;) {
    if (domain[i] != '.') continue;
    if (++dots == labels) {
      return std::string(domain.substr(i + 1)) + "\\" + std::string(domain.substr(0, i));
    }
  }
  return std::string(domain);
}

}  // namespace kv::immunize
