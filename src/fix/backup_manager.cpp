/*
 * Keeps the recovery list in step with the backup folder. Refresh lists the folder's .zip
 * archives. Archives the cache "Overview.ini" already has a section for are taken from that
 * section, and sections whose archive is gone are dropped. Only the remaining archives are opened
 * to read and cache their index. The cache is then saved and backups are counted per product.
 * Restore and Purge work on the items Refresh built and erase an archive's cache section once the
 * archive is deleted; the in-memory items stay unchanged until the next Refresh.
 */
#include "fix/backup_manager.h"

#include <algorithm>
#include <system_error>

#include "config/ini_file.h"
#include "fix/archive_index.h"
#include "fix/backup_restore.h"
#include "fix/zip_archive.h"
#include "platform/durable_file.h"
#include "platform/text_codec.h"

namespace kv::fix {
namespace fs = std::filesystem;

namespace {

std::vector<std::string> archiveNames(const fs::path& folder) {
  std::vector<std::string> names;
  // A folder that cannot be listed throws filesystem_error, which reaches Refresh's caller.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Only regular files that are not links, with a name longer than ".zip" and ending in it in
    // any case: "a.ZIP" counts, a file named just ".zip" does not.
    if (entry.is_regular_file() && !entry.is_symlink() && name.size() > 4 &&
        platform::equalsNoCase(std::string_view(name).substr(name.size() - 4), ".zip"))
      names.push_back(name);
  }
  // Sorted, so archives missing from the cache are opened, and their items appended, in name
  // order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// ------------------------------------------------------------ TBackupList

RecoveryOutcome TBackupList::Restore(std::size_t index, bool deleteArchive, platform::WindowsTarget& target) {
  if (index >= items_.size()) return {"there is no backup number " + std::to_string(index)};
  const std::string archiveName = items_[index].BFile;
  const fs::path archive = folder_ / archiveName;
  RecoveryOutcome outcome = RestoreBackup(archive, password_, target);
  // A failed restore, or one asked to keep its archive, leaves both the archive and its cache
  // section in place.
  if (!outcome.ok() || !deleteArchive) return outcome;
  std::error_code ec;
  fs::remove(archive, ec);
  if (ec) {
    // The restore did happen, but the outcome now carries a failure, and the archive and its
    // section stay.
    outcome.failure = "restored, but cannot delete the archive " + archive.string() + ": " + ec.message();
    return outcome;
  }
  eraseCacheSection(archiveName);
  return outcome;
}

RecoveryOutcome TBackupList::Purge(std::size_t index) {
  if (index >= items_.size()) return {"there is no backup number " + std::to_string(index)};
  const fs::path archive = folder_ / items_[index].BFile;
  std::error_code ec;
  // Removing nothing is not an error to fs::remove, so that case is reported separately below.
  const bool removed = fs::remove(archive, ec);
  if (ec) return {"cannot delete the archive " + archive.string() + ": " + ec.message()};
  if (!removed) return {"the archive " + archive.string() + " does not exist"};
  eraseCacheSection(items_[index].BFile);
  return {};
}

void TBackupList::eraseCacheSection(const std::string& archiveName) const {
  // The archive is gone already; a section that cannot be erased now is
  // erased by the next Refresh, which finds no archive for it.
  try {
    const fs::path cacheFile = folder_ / kRecoveryCacheName;
    config::IniFile cache = config::loadIniFile(cacheFile);
    // The cache is saved only when the section was really there.
    if (cache.eraseSection(archiveName)) config::saveIniFile(cacheFile, cache);
  } catch (const config::IniReadError&) {
  } catch (const platform::FileWriteError&) {
  }
}

// ----------------------------------------------------- TBackupProductList

const TBackupProduct* TBackupProductList::Find(std::string_view name) const {
  // Names must match exactly, case included.
  const auto found =
      std::find_if(items_.begin(), items_.end(), [&](const TBackupProduct& p) { return p.Name == name; });
  return found == items_.end() ? nullptr : &*found;
}

// --------------------------------------------------------- TBackupManager

TBackupManager::TBackupManager(fs::path backupFolder, std::string password) {
  FBackups.folder_ = std::move(backupFolder);
  FBackups.password_ = std::move(password);
}

void TBackupManager::Refresh() {
  FBackups.items_.clear();
  FProducts.items_.clear();
  damaged_.clear();
  // No backup has made the folder yet: nothing to list, no cache to write.
  std::error_code ec;
  // When existence cannot even be checked, the listing below is still tried, so its error reaches
  // the caller.
  if (!fs::exists(FBackups.folder_, ec) && !ec) return;
  std::vector<std::string> toRead = archiveNames(FBackups.folder_);
  const fs::path cacheFile = FBackups.folder_ / kRecoveryCacheName;
  config::IniFile cache = config::loadIniFile(cacheFile);

  std::vector<std::string> sections = cache.sectionNames();
  // Cached items come first in section-name order; new archives follow in their own name order.
  std::sort(sections.begin(), sections.end());
  for (const std::string& section : sections) {
    const auto archive = std::find(toRead.begin(), toRead.end(), section);
    if (archive == toRead.end()) {
      // A section whose name is not a listed archive, because the archive was deleted or is now a
      // link, is dropped from the cache.
      cache.eraseSection(section);
      continue;
    }
    FBackups.items_.push_back(ReadBackupFile(cache, section, section));
    toRead.erase(archive);
  }

  for (std::size_t i = 0; i < toRead.size(); ++i) {
    // With three new archives the calls are (0, 3), (1, 3), (2, 3); the count itself is never
    // passed as index.
    if (OnProgress) OnProgress(i, toRead.size());
    readArchive(toRead[i], cache);
  }
  // The cache is saved even when nothing changed, which writes it on every Refresh of an existing
  // folder.
  config::saveIniFile(cacheFile, cache);
  rebuildProducts();
}

void TBackupManager::readArchive(const std::string& name, config::IniFile& cache) {
  try {
    const ZipArchiveReader zip(FBackups.folder_ / name, FBackups.password_);
    for (TBackupFile& item : ReadArchiveIndex(zip, name)) {
      WriteBackupFile(cache, item);
      FBackups.items_.push_back(std::move(item));
    }
  } catch (const ZipError& e) {
    // Only ZipError is caught. A damaged archive is not cached, so every later Refresh opens it
    // again.
    damaged_.push_back({name, e.what()});
  }
}

void TBackupManager::rebuildProducts() {
  for (const TBackupFile& item : FBackups.items_) {
    auto product = std::find_if(FProducts.items_.begin(), FProducts.items_.end(),
                                [&](const TBackupProduct& p) { return p.Name == item.Product; });
    // Appending keeps products in the order of their first backup in the list.
    if (product == FProducts.items_.end()) product = FProducts.items_.insert(product, {item.Product, 0});
    ++product->Count;
  }
}

}  // namespace kv::fix
