// The two tables of location placeholder values ("<$WINDIR>" and the rest):
// the single table, one value a placeholder for the target itself, and the
// multi table, every value a placeholder has over all users and
// installations. Pure data: the program builds them from the target
// (placeholder_builder.h) and hands them to the tools component as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

// Doubled backslashes collapse (a UNC path keeps its leading two) and a
// trailing backslash goes, so rules can write "<$WINDIR>\file.exe".
std::string normalisePlaceholderValue(std::string_view value);

class PlaceholderTables {
 public:
  struct SingleEntry {
    std::string token;  // "<$WINDIR>"
    std::string value;
  };
  struct MultiPlaceholder {
    std::string token;
    std::vector<std::string> values;  // sorted and distinct, without regard to case
  };

  // Appends token=value to the single table (a token may occur twice; the
  // later entry wins). Every add* stores the normalised value and ignores an
  // empty one and one no Windows path can be: holding "<", ">" or a line
  // break, which keeps expansion from feeding on itself and the text form
  // line by line. Throws std::invalid_argument for a malformed token.
  void addSingle(std::string_view token, std::string_view value);
  // Makes `token` a name of the multi table, after the names it has; a name
  // without values makes a multi expansion drop the text.
  void addMultiName(std::string_view token);
  // Adds a value to the token's list (naming the token first when new);
  // a value already there without regard to case is ignored.
  void addMulti(std::string_view token, std::string_view value);

  const std::vector<SingleEntry>& single() const { return single_; }
  // In the order the names were added.
  const std::vector<MultiPlaceholder>& multi() const { return multi_; }
  // nullptr when `token` is no name of the multi table (found without
  // regard to case).
  const std::vector<std::string>* multiValues(std::string_view token) const;

  // Lines "[Single]", "token=value"..., "[Multi]", then for each name
  // "token=value" per value, or "token" alone when it has none.
  std::string toText() const;
  // Throws std::invalid_argument naming the line that is malformed.
  static PlaceholderTables fromText(std::string_view text);

 private:
  std::size_t multiIndex(std::string_view token) const;

  std::vector<SingleEntry> single_;
  std::vector<MultiPlaceholder> multi_;
  std::vector<std::vector<std::string>> foldedValues_;  // parallel to multi_[i].values
};

}  // namespace kv::rules
