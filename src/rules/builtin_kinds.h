// The built-in rule kinds this system evaluates, with the number of fields a
// rule needs to be evaluated at all. A kind missing here, or a rule with too
// few fields, is reported as unknown (unless a plug-in claims the kind).
#pragma once

#include <string_view>

namespace kv::rules {

struct BuiltInKind {
  std::string_view name;
  int atLeast;
  // Read now, evaluated after all rule files (COM passes, download folders);
  // such rules do not advance the progress count when read.
  bool deferred;
};

const BuiltInKind* findBuiltInKind(std::string_view name);

}  // namespace kv::rules
