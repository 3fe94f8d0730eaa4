/*
 * Loads the service threat list, reads the target's installed services and adds a registry
 * key-delete result for each pair of list entry and service that matches. A match needs the
 * entry's names, then its image path, then any advanced-check parameters to pass, in that order.
 * Each result records the entry's actions as normalized text in its extra info. runServiceCheck
 * returns how many results were accepted.
 */
#include "scan/service_check.h"

#include <exception>
#include <vector>

#include "config/messages.h"
#include "rules/service_entry.h"
#include "scan/extra_info.h"
#include "scan/installed_services.h"
#include "rules/pattern_match.h"
#include "scan/result_recipes.h"
#include "scan/service_actions.h"

namespace kv::scan {
namespace {

constexpr std::string_view kServiceTag = "<$REG_SERVICE>";

// The listed image path, its placeholders expanded, against the image path
// as stored and as the file it names: list writers use either form.
bool matchesImagePath(ScanContext& scan, const rules::TServiceEntry& entry, const InstalledService& service,
                      const std::string& fileName) {
  const std::string pattern = scan.expandSingle ? scan.expandSingle(entry.FFilename) : entry.FFilename;
  const rules::MatchOptions options{rules::MatchMode::Wildcard, rules::CaseMode::Insensitive};
  // The stored path is tried first, then the resolved file name; a pattern error is noted for each
  // subject it occurs on.
  for (const std::string* subject : {&service.imagePath, &fileName}) {
    const rules::MatchOutcome outcome = rules::matchPattern(pattern, *subject, options);
    if (!outcome.error.empty() && scan.note) scan.note("Service list pattern " + pattern + ": " + outcome.error);
    if (outcome) return true;
  }
  return false;
}

bool matches(ScanContext& scan, const ServiceCheckCalls& calls, const rules::TServiceEntry& entry,
             const InstalledService& service, const std::string& fileName) {
  if (!rules::matchesServiceNames(
          entry, {service.keyName, service.displayName, service.description, service.objectName}))
    return false;
  if (!matchesImagePath(scan, entry, service, fileName)) return false;
  // An entry with advanced parameters never matches when no advancedCheck call is supplied.
  if (entry.FDBAdvFileParams.empty()) return true;
  return calls.advancedCheck && calls.advancedCheck(fileName, entry.FDBAdvFileParams);
}

bool addServiceResult(ScanContext& scan, const std::string& servicesKey, const rules::TServiceEntry& entry,
                      const InstalledService& service) {
  // Wrapped in backslashes on both sides to form the key path under HKEY_LOCAL_MACHINE.
  const std::string path = "\\" + servicesKey + "\\";
  rules::NameValueList info;
  setInfo(info, "RootKey", "HKEY_LOCAL_MACHINE");
  setInfo(info, "Path", path);
  setInfo(info, "Key", service.keyName);
  setInfo(info, "Action", "KeyDelete");
  // Parsing and then writing back keeps only known words, comma-separated in table order, whatever
  // the list wrote.
  setInfo(info, kServiceActionsInfo, serviceActionsText(parseServiceActions(entry.FDBActions)));
  RegistryResultFields fields;
  fields.usageTag = kServiceTag;
  fields.root = platform::RegRoot::LocalMachine;
  fields.keyPath = path;
  fields.valueName = service.keyName;
  fields.fixType = ftRegistryKey;
  fields.mainType = mtTarvex;
  fields.extraInfo = &info;
  // Returns false when the result is not added; only added results are counted.
  return addRegistryResult(scan, {{}, {}, entry.FDBProduct}, fields);
}

}  // namespace

int runServiceCheck(ScanContext& scan, const std::filesystem::path& includesFolder, const ServiceCheckCalls& calls) {
  rules::TServiceList list;
  try {
    // A missing list reports an error status and gives zero before any services are read.
    if (!rules::LoadServiceThreatList(includesFolder, list)) {
      if (calls.status)
        calls.status(config::Message("WarningBadServiceTitle"), config::Message("WarningBadServiceFileMissing"),
                     srsError);
      return 0;
    }
  } catch (const std::exception& e) {
    // A damaged list counts as empty; the check log says why.
    if (scan.note) scan.note(std::string("Service list: ") + e.what());
    return 0;
  }

  const std::string servicesKey = servicesKeyPath(scan.target);
  const auto services = readInstalledServices(scan.target);
  std::vector<std::string> fileNames;
  // File names are resolved once per service and kept at the same index as services, then reused
  // for every entry.
  for (const InstalledService& service : services) fileNames.push_back(serviceFileName(scan.target, service.imagePath));
  int accepted = 0;
  for (const rules::TServiceEntry& entry : list.Entries()) {
    for (std::size_t i = 0; i < services.size(); ++i) {
      // A service that matches several entries yields one result per entry.
      if (matches(scan, calls, entry, services[i], fileNames[i]) &&
          addServiceResult(scan, servicesKey, entry, services[i]))
        ++accepted;
    }
  }
  return accepted;
}

}  // namespace kv::scan
