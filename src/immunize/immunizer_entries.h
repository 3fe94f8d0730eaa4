// The immunizers the program offers, in the order of the Immunize page:
// the hosts file, Internet Explorer, the Mozilla family, Opera.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "immunize/immunize_settings.h"
#include "immunize/immunizer.h"
#include "platform/windows_target.h"

namespace kv::immunize {

struct TCustomImmunizerEntry {
  std::string className;
  std::string browserName;
  // The browser's executables, separated by ";" (empty for none).
  std::string executables;
  std::function<std::unique_ptr<TCustomImmunizer>(platform::WindowsTarget&, const ImmunizeSettings&)> create;
};

// With `withHosts` false the hosts immunizer is left out.
std::vector<TCustomImmunizerEntry> immunizerEntries(bool withHosts);

// Whether the hosts file may be immunized: always, except on Windows 2000,
// where the DNS client rereads a large hosts file slowly. There it is
// allowed when the tweak "ImmunizeHostsOn2000" is 1 (`forcedOn2000`), when
// the DNS client service is disabled, or when the file maps more than 500
// host names already.
bool hostsImmunizerAllowed(const platform::WindowsTarget& target, bool forcedOn2000);

}  // namespace kv::immunize
