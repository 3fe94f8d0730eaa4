// The check for listed threat services: the services installed on the
// target compared with "Includes\Services.tvs" and
// "Includes\AlphaServices.tvs". Each match becomes a registry result whose
// fix deletes the service's key. The listed actions are not carried out
// here: the scan changes nothing on the target. They travel with the result
// ("ServiceActions") so that the fix runs them after its backup.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "scan/fix_types.h"
#include "scan/scan_context.h"

namespace kv::scan {

// The result's extra information that holds the listed actions, in the form
// serviceActionsText() writes.
inline constexpr std::string_view kServiceActionsInfo = "ServiceActions";

struct ServiceCheckCalls {
  // Whether the service's file passes a listed advanced parameter list. A
  // list with parameters never matches without it: nobody can check them.
  std::function<bool(std::string_view path, std::string_view parameters)> advancedCheck;
  // Adds a status result (a missing "Services.tvs").
  std::function<void(const std::string& title, const std::string& text, TMyScanResultStatus severity)> status;
};

// The number of results the scan accepted.
int runServiceCheck(ScanContext& scan, const std::filesystem::path& includesFolder, const ServiceCheckCalls& calls);

}  // namespace kv::scan
