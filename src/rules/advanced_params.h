// The advanced parameter keywords: their table (value lengths, syntax, check
// pattern, category), the older names some of them still go by, and the
// split of a parameter list into entries. No file access: the rule tool
// checks lists with this too.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

enum class AdvParamCategory {
  BasicAttributes,
  FileHashes,
  BinaryMatching,
  FlowControl,
  Environment,
  Debugging,
  PeExports,
  PeSections,
  PeResources,
  PeVersions,
  Authenticity,
  SpecialFormats,
};

struct TValidAdvancedParam {
  std::string_view Name;
  int MinLength;  // of the value, in bytes
  int MaxLength;  // -1: no maximum
  std::string_view Syntax;
  std::string_view Description;
  std::string_view CheckPattern;  // the whole value must match; empty: anything
  AdvParamCategory Category;
};

struct TAdvParamConvertPair {
  std::string_view NewName;
  std::string_view OldName;
};

// Every keyword in its newer name, in table order.
std::span<const TValidAdvancedParam> validAdvancedParams();
// The keywords that kept an older name, in table order.
std::span<const TAdvParamConvertPair> advParamConvertPairs();

// The row of a keyword given in its newer or older name (names compared with
// regard to case, "filesize" and friends taken as size[file]); null when
// nobody knows it.
const TValidAdvancedParam* findAdvancedParam(std::string_view name);
// The newer name of `name`; `name` itself when it has none.
std::string_view newerParamName(std::string_view name);

// Why `value` does not fit the keyword (its length or check pattern); nullopt
// when it fits. Check patterns are matched without regard to case: hashes
// and section names come in either case.
std::optional<std::string> advancedValueProblem(const TValidAdvancedParam& param, std::string_view value);

struct AdvancedEntry {
  std::string name;   // as written, with its "!", ">" or "<"
  std::string value;  // empty when the entry has no "="
};

// Splits a list on commas only (blanks belong to names and values); the
// name ends at the first "=". Blanks around a name are dropped, empty
// entries skipped.
std::vector<AdvancedEntry> splitAdvancedParams(std::string_view list);

}  // namespace kv::rules
