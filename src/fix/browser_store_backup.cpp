// Browser stores are backed up like any file: one archive per store file
// and fix run, which the recovery page and the restore command put back.
#include "fix/fix_manager.h"
#include "platform/text_codec.h"

namespace kv::fix {

std::string TFixManager::backupBrowserStore(const browsers::TBrowserProfile& profile, const std::string& path) {
  const auto folded = platform::foldCase(path);
  if (browserStoresSaved_.contains(folded)) return {};
  const auto slash = path.rfind('\\');
  if (slash == std::string::npos) return "no folder in " + path;
  scan::TMyScanResult store;
  store.FProduct = profile.ProfileCaption(false);
  store.FUsage = path;
  store.FFullKey = path;
  store.FPath = path.substr(0, slash + 1);
  store.FFilename = path.substr(slash + 1);
  const BackupOutcome outcome = FRecoverManager.BackupResult(TBackupKind::File, store);
  if (!outcome.ok() && !outcome.sourceMissing) return outcome.failure;
  browserStoresSaved_.insert(folded);
  return {};
}

}  // namespace kv::fix
