// The browser link entries IELinks searches, read once per scan: the start
// and search pages of the browser page list, and the TCP/IP domain and
// search-list values a hijacker rewrites.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/browser_pages.h"
#include "scan/registry_locations.h"
#include "scan/scan_context.h"

namespace kv::scan {

struct BrowserLinkEntry {
  RegistryLocation key;
  std::string valueName;  // "" for the default value
  std::string data;
  std::string_view tag;  // "<$REG_IESEARCHPAGE>", "<$REG_IESTARTPAGE>" or "<$REG_TCPHIJACK>"
  std::string_view replacement;
};

// Non-empty string values only: the page locations of every user hive
// (HKEY_CURRENT_USER ones) or of every installation in both views, then the
// TCP/IP values of every installation.
std::vector<BrowserLinkEntry> readBrowserLinkEntries(const ScanContext& scan,
                                                     const std::vector<rules::BrowserPageLocation>& pages);

}  // namespace kv::scan
