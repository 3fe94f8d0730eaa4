// How the class-ID and provider databases rate an entry, read from the first
// letter of its "Confirmed" (or "Status") value.
#pragma once

#include <string_view>

namespace kv::rules {

enum TLegitStatus { lsLegitimate, lsMalware, lsOpen, lsUnknown };
enum TLSPLegitStatus { lspLegitimate, lspMalware, lspOpen, lspUnknown };

TLegitStatus legitStatusFromText(std::string_view text);
TLSPLegitStatus lspLegitStatusFromText(std::string_view text);
// "Legitimate", "Confirmed as malware", "Open for discussion", "Unknown".
std::string_view legitStatusCaption(TLegitStatus status);

}  // namespace kv::rules
