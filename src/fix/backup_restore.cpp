/*
 * Restores one archive in two phases, checking everything before writing anything. RestoreBackup
 * opens the archive and refuses it when it is empty or any entry name fails isSafeEntryName. It
 * then reads the index, and planArchive turns each backup into a file, folder or registry plan
 * while recording which entries some backup accounts for. Any refusal ends the call before a
 * write. Only then are file plans written, registry operations imported and the hives flushed,
 * with every failure gathered into one message.
 */
#include "fix/backup_restore.h"

#include <set>
#include <vector>

#include "fix/archive_index.h"
#include "fix/backup_index.h"
#include "fix/entry_restore.h"
#include "fix/registry_restore.h"
#include "fix/zip_archive.h"
#include "platform/file_ops.h"
#include "platform/reg_export.h"
#include "platform/registry_error.h"
#include "platform/text_codec.h"

namespace kv::fix {
namespace {

// Every backup of one archive, checked.
struct ArchivePlan {
  // A non-empty refusal rejects the whole archive; both plan lists are then empty.
  std::string refusal;
  std::vector<EntryPlan> entries;
  std::vector<RegistryPlan> registry;
};

ArchivePlan planArchive(const ZipArchiveReader& zip, const std::string& archiveName,
                        const std::vector<TBackupFile>& backups, const platform::WindowsTarget& target,
                        const platform::FileOps& files) {
  ArchivePlan plan;
  // Pointers into zip.entries(), which stay valid because zip outlives the whole plan.
  std::set<const ZipEntryInfo*> named;
  for (const TBackupFile& backup : backups) {
    if (backup.BackupType == bftRegistry) {
      RegistryPlan registry = PlanRegistryImport(zip, archiveName, backup, target.ansiCodePage());
      // The first refusing backup ends planning; backups after it are not checked.
      if (!registry.refusal.empty()) return {std::move(registry.refusal), {}, {}};
      for (const ZipEntryInfo& e : zip.entries())
        if (platform::equalsNoCase(e.name, backup.DisplayName())) named.insert(&e);
      plan.registry.push_back(std::move(registry));
      continue;
    }
    EntryPlan entries = backup.BackupType == bftFolder ? PlanFolderEntries(zip, archiveName, backup, files)
                                                       : PlanFileEntries(zip, archiveName, backup, files);
    if (!entries.refusal.empty()) return {std::move(entries.refusal), {}, {}};
    for (const PlannedEntry& p : entries.entries) named.insert(p.entry);
    plan.entries.push_back(std::move(entries));
  }
  // What no backup names is not what the index says the archive is. A
  // folder entry writes nothing by itself.
  for (const ZipEntryInfo& e : zip.entries())
    if (!named.count(&e) && !e.isFolder() && !platform::equalsNoCase(e.name, kRecoveryIndexName))
      return {"restoring " + archiveName + ": the archive holds \"" + e.name +
                  "\", which none of its backups names; nothing restored",
              {},
              {}};
  return plan;
}

}  // namespace

RecoveryOutcome RestoreBackup(const std::filesystem::path& archive, const std::string& password,
                              platform::WindowsTarget& target) {
  const std::string archiveName = archive.filename().string();
  try {
    const ZipArchiveReader zip(archive, password);
    if (zip.entries().empty()) return {"the archive " + archive.string() + " holds no entries"};
    // Every entry name is checked before the index is read or anything is planned.
    for (const ZipEntryInfo& entry : zip.entries())
      if (!isSafeEntryName(entry.name))
        return {"the archive " + archive.string() + " holds the unsafe entry \"" + entry.name +
                "\"; nothing restored"};
    std::vector<TBackupFile> backups;
    try {
      // Only index errors get the archive-name prefix here; errors from opening the archive are
      // caught below with their own text.
      backups = ReadArchiveIndex(zip, archiveName);
    } catch (const ZipError& e) {
      return {"restoring " + archiveName + ": " + e.what()};
    }
    const platform::FileOps files(target.drives());
    const ArchivePlan plan = planArchive(zip, archiveName, backups, target, files);
    if (!plan.refusal.empty()) return {plan.refusal};

    RecoveryOutcome outcome;
    std::vector<std::string> failures;
    // Each file plan is written even after an earlier one failed; failures and notes accumulate.
    for (const EntryPlan& entries : plan.entries) WriteEntryPlan(zip, entries, files, failures, outcome.notes);
    if (!plan.registry.empty()) {
      for (const RegistryPlan& registry : plan.registry) {
        // One plan's failed operations do not stop the next plan from being imported.
        const platform::ImportResult imported = platform::importOperations(target.registry(), registry.operations);
        failures.insert(failures.end(), imported.failures.begin(), imported.failures.end());
      }
      // What was applied reaches the hives even when other operations
      // failed, so that the files on disk and the registry in memory agree.
      try {
        target.registry().flush();
      } catch (const platform::RegistryError& e) {
        failures.push_back(e.what());
      }
    }
    // The outcome keeps its notes either way and succeeds only when no failure was collected.
    if (!failures.empty()) outcome.failure = "restoring " + archiveName + ": " + JoinFailures(failures);
    return outcome;
  } catch (const ZipError& e) {
    // Zip errors during planning or writing end the restore with the error's own text.
    return {e.what()};
  }
}

}  // namespace kv::fix
