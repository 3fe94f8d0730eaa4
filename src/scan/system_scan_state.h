// What the COM, shortcut, autorun, browser-page, hosts and Winsock kinds
// keep for one scan: the lists the scan loads at its start and the caches
// the kinds fill on first use and read until the scan ends.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/hosts_file.h"
#include "rules/browser_pages.h"
#include "rules/guid_white_list.h"
#include "scan/autorun_entries.h"
#include "scan/browser_link_entries.h"
#include "scan/link_locations.h"

namespace kv::scan {

struct SystemScanState {
  // Loaded by the scan at its start ("Includes\GUIDWhite.tvs",
  // "Includes\Browserpages.tvs").
  rules::ClassIdWhiteList protectedClassIds;
  std::vector<rules::BrowserPageLocation> browserPages;

  // Filled on first use.
  std::optional<std::vector<AutorunEntry>> autorunEntries;
  std::optional<LinkLocations> linkLocations;
  std::optional<std::vector<BrowserLinkEntry>> browserLinks;
  std::shared_ptr<const platform::THostsFile> hosts;
};

}  // namespace kv::scan
