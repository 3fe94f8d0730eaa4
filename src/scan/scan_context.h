// What the rule evaluators of one scan work with: the installation and the
// places its registry rules look, location placeholders, the results list
// and the way a new result is offered to the scan.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows_target.h"
#include "rules/component_tools.h"
#include "scan/registry_locations.h"
#include "scan/scan_results_list.h"

namespace kv::scan {

struct ScanContext {
  const platform::WindowsTarget& target;
  RegistryScope scope;
  TMyScanResultsList& results;
  // Products whose results arrive unchecked ("Includes\Revision.tvs").
  std::vector<std::string> uncheckedProducts;

  // Location placeholders: one text, or one text per combination of values.
  std::function<std::string(std::string_view)> expandSingle;
  std::function<std::vector<std::string>(std::string_view)> expandMulti;
  // Offers an item already added to `results`: the scan refuses it (and
  // deletes it from the list) or counts and announces it. True when accepted.
  std::function<bool(TMyScanResult&)> offer;
  // A problem worth the check log (a pattern that gave up, an unreadable
  // INI file); the evaluation goes on.
  std::function<void(std::string_view)> note;

  // The tools component; null when it did not load.
  const rules::TTVXToolsLibrary* tools = nullptr;
  // The user's download folders (Windows paths) and whether their
  // subfolders are searched too.
  std::vector<std::string> downloadFolders;
  bool downloadSubfolders = false;
};

}  // namespace kv::scan
