// The verify test that ends the registry kinds: a text "name=data" that a
// value of the found key must satisfy. "!" before or after the name negates
// it; a name holding a backslash names a value of a subkey ("Sub\Name", or
// "\Key\Name" below the installation; in a "<regexpr>" name a doubled
// backslash separates). The data may start with a type: "W=" or "dword:"
// (DWORD equal to the number), "B=" (binary or DWORD whose first four bytes
// are the number), "exists:" (the value exists); without one the value must
// be a string matching the data (wildcard by default).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reg_types.h"
#include "rules/name_value_list.h"
#include "scan/registry_key_cache.h"
#include "scan/scan_context.h"

namespace kv::scan {

struct VerifyCondition {
  bool negate = false;
  // Relative ("Sub\") or, beginning with a backslash, from the installation
  // ("\Key\"); single backslashes. Empty: the found key itself.
  std::string subPath;
  std::string valueName;
  // Every value whose name matches is tested, not only the one so named.
  bool namePattern = false;
  std::string data;  // mode prefix kept
};

// Nullopt when the text has no "=" (such a test fails).
std::optional<VerifyCondition> parseVerifyText(std::string_view text);

// Where the test reads.
struct VerifyPlace {
  platform::RegRoot root{};
  platform::RegView view = platform::RegView::View32;
  std::string key;   // the found key; for a found subkey, that subkey
  std::string base;  // the installation's part of `key`, for "\Key\" paths
};

struct VerifyTools {
  ScanContext& scan;
  RegistryKeyCache& keys;
  std::vector<std::string>& captures;
};

enum class VerifyPurpose {
  Match,
  // A passing "<regexpr>" data pattern makes its whole match the
  // "RemoveData" of the extra information.
  DataRemove,
};

// An empty text passes. Records "VerifyValueBak", "VerifyValue" and
// "VerifyData" in `info` when they are not there yet; a value name pattern
// updates "VerifyValue" to each name it tests. A key that cannot be read
// fails, negated or not.
bool runVerifyTest(VerifyTools& tools, std::string_view text, const VerifyPlace& place, rules::NameValueList& info,
                   VerifyPurpose purpose = VerifyPurpose::Match);
// The same for a test built by the caller, who records "VerifyValueBak".
bool runVerifyCondition(VerifyTools& tools, const VerifyCondition& condition, const VerifyPlace& place,
                        rules::NameValueList& info, VerifyPurpose purpose = VerifyPurpose::Match);

}  // namespace kv::scan
