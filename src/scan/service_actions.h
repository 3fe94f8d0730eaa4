// The actions a listed threat service names ("stop", "terminate",
// "deactivate", "manual", "deletefile", "renamefile"). The scan records them
// with its result; the fix carries them out.
#pragma once

#include <string>
#include <string_view>

namespace kv::scan {

struct ServiceActions {
  bool stop = false;
  bool terminate = false;
  bool deactivate = false;
  bool manual = false;
  bool deleteFile = false;
  bool renameFile = false;

  bool operator==(const ServiceActions&) const = default;
};

// Each word found anywhere in `text` switches its action on (compared with
// regard to case, as the list writes them).
ServiceActions parseServiceActions(std::string_view text);
// The words of the actions that are on, comma-separated in the order above;
// parseServiceActions reads it back.
std::string serviceActionsText(const ServiceActions& actions);

}  // namespace kv::scan
