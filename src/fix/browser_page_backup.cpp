// Browser page values are backed up like any registry value a fix changes:
// one archive per value, which the recovery page and the restore command
// import back into the hive and view the value was read from.
#include "fix/fix_manager.h"
#include "fix/registry_backup.h"

namespace kv::fix {

std::string TFixManager::BackupBrowserPage(const browsers::TBrowserProfile& profile,
                                           const browsers::IePageValue& page) {
  // A backup names its value up to the first "=", so such a name would
  // back up another value.
  if (page.name.find('=') != std::string::npos) return "the value name \"" + page.name + "\" holds \"=\"";
  scan::TMyScanResult value;
  value.FMainType = scan::mtTarvex;
  value.FFixType = scan::ftRegistryChange;
  value.FProduct = profile.ProfileCaption(false);
  value.FRootKey = page.root;
  value.FKey = page.key;
  value.FValue = page.name;
  value.FFullKey = platform::rootLongName(page.root) + "\\" + page.key + "\\" + page.name;
  value.SetInfoValue("AccessBits", page.view == platform::RegView::View32 ? "32" : "64");
  if (auto refusal = WriteRefusalOfResult(removal_.target.registry(), value); !refusal.empty()) return refusal;
  const BackupOutcome outcome = FRecoverManager.BackupResult(TBackupKind::Registry, value);
  if (!outcome.ok() && !outcome.sourceMissing) return outcome.failure;
  return {};
}

}  // namespace kv::fix
