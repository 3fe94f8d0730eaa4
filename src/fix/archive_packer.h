// Packing files of the target, and entries made in memory, into an archive.
// Files are named by Windows paths and read through FileOps; hidden and
// system files are packed like any other, links and junctions are skipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fix/fix_error.h"
#include "fix/zip_archive.h"
#include "platform/file_ops.h"

namespace kv::fix {

// What could not be packed, and where.
class PackError : public FixError {
 public:
  using FixError::FixError;
};

class TCustomArchivePacker {
 public:
  explicit TCustomArchivePacker(const platform::FileOps& files) : files_(files) {}
  virtual ~TCustomArchivePacker() = default;
  TCustomArchivePacker(const TCustomArchivePacker&) = delete;
  TCustomArchivePacker& operator=(const TCustomArchivePacker&) = delete;

  void SetOutput(std::filesystem::path archive) { output_ = std::move(archive); }
  // A non-empty password switches encryption on; returns whether it did.
  bool SetPassword(std::string password);
  bool Encrypted() const { return !password_.empty(); }
  // Whether a folder brings the files of its subfolders too.
  void SetRecurse(bool on) { recurse_ = on; }
  // On: entries carry the full path without the drive ("Users/Jane/a.dll").
  // Off: the path from the added file or folder on ("a.dll", "FunBar/a.dll").
  void SetStoreFolderNames(bool on) { storeFolderNames_ = on; }

  // A file with its streams, or a folder with its files (and a folder
  // entry for itself and every subfolder).
  void AddFile(std::string windowsPath);
  // An entry made in memory, stored as `name` with the current time.
  void AddData(std::string name, std::vector<std::uint8_t> data);

  // Adds everything listed to the output archive, creating it when missing,
  // and empties the list. Throws PackError or ZipError.
  void Pack();

 protected:
  // The archive format's side: entries arrive in order between begin and
  // end; end is not called after a failure.
  virtual void beginArchive(const std::filesystem::path& archive, const std::string& password) = 0;
  virtual void addEntry(const std::string& name, std::vector<std::uint8_t> data, std::int64_t modified,
                        std::uint32_t attributes) = 0;
  virtual void addFolderEntry(const std::string& name, std::int64_t modified, std::uint32_t attributes) = 0;
  virtual void endArchive() = 0;

 private:
  struct PendingItem {
    std::string windowsPath;  // empty for data
    std::string name;
    std::vector<std::uint8_t> data;
    std::int64_t modified = 0;
  };
  void packFile(const std::string& path, const std::string& name, const platform::FileInfo& info);
  void packFolder(const std::string& path, const std::string& name, const platform::FileInfo& info, int depth);
  std::string entryName(const std::string& windowsPath, const std::string& addedAt) const;

  const platform::FileOps& files_;
  std::filesystem::path output_;
  std::string password_;
  bool recurse_ = false;
  bool storeFolderNames_ = false;
  std::vector<PendingItem> pending_;
};

// ZIP archives, entries encrypted with the traditional password encryption.
class TZipArchivePacker : public TCustomArchivePacker {
 public:
  using TCustomArchivePacker::TCustomArchivePacker;

 protected:
  void beginArchive(const std::filesystem::path& archive, const std::string& password) override;
  void addEntry(const std::string& name, std::vector<std::uint8_t> data, std::int64_t modified,
                std::uint32_t attributes) override;
  void addFolderEntry(const std::string& name, std::int64_t modified, std::uint32_t attributes) override;
  void endArchive() override;

 private:
  std::filesystem::path archive_;
  std::string password_;
  std::unique_ptr<ZipArchiveWriter> writer_;
  std::uint64_t pending_ = 0;
};

}  // namespace kv::fix
