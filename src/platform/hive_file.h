// One hive file, read and written through hivex.
//
// Reading maps the file; the first write reopens it into memory. A hive that
// Windows had not written back is first brought up to date from the
// transaction logs beside it, in a private copy in memory: that copy is what
// is read, and what a commit writes back, as a hive whose sequence numbers say
// it is complete, so the logs left beside it are not replayed over the fix.
// Writing is refused (with the reason) when the file or its mount is
// read-only, when such a hive's logs are missing, damaged or do not continue
// it, and when the hive did not read completely. Before the first commit of a
// run the hive and its logs are copied into the backup folder; a commit writes
// a new file, syncs it and renames it over the hive, so a crash leaves the old
// or the new hive, never a truncated one. A shared lock serves readers on
// other threads while one writer works.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hive_name_index.h"
#include "platform/reg_types.h"

namespace kv::platform {

// Hive-relative key path, one name per component.
using KeyPath = std::vector<std::string>;

// Windows stores a value of this size or more in "big data" cells, which
// hivex does not write.
constexpr std::size_t kMaxWritableValueSize = 16344;

class HiveFile {
 public:
  // Opens for reading; throws RegistryError when the file is not a hive.
  // `backupFolder` receives the copy made before the first commit (no copy
  // when empty).
  HiveFile(std::filesystem::path file, std::filesystem::path backupFolder);
  ~HiveFile();
  HiveFile(const HiveFile&) = delete;
  HiveFile& operator=(const HiveFile&) = delete;

  const std::filesystem::path& file() const { return file_; }
  // Empty when the hive may be written, else why not.
  std::string writeRefusal() const;
  // The logs the hive was brought up to date from ("SYSTEM.LOG1"); empty
  // when it was read as it lies.
  const std::vector<std::string>& logsApplied() const { return logsApplied_; }
  // Why the hive is read as it lies although Windows had not written it back,
  // or why it is incomplete; empty when neither.
  const std::string& readWarning() const { return readWarning_; }
  // The first read of a key or value that failed since the hive was opened.
  std::string readFault() const;

  bool keyExists(const KeyPath& key) const;
  // nullopt when the key does not exist.
  std::optional<std::vector<std::string>> subkeyNames(const KeyPath& key) const;
  std::optional<std::vector<RegValue>> values(const KeyPath& key) const;
  std::optional<RegValue> value(const KeyPath& key, std::string_view name) const;
  // Last write time of the key as a FILETIME.
  std::optional<std::int64_t> keyTimestamp(const KeyPath& key) const;
  // The exact stored spelling of an existing key path.
  std::optional<KeyPath> storedCase(const KeyPath& key) const;

  // Writes stay in memory until commit(). Each throws RegistryError with the
  // reason when the hive may not be written.
  void createKey(const KeyPath& key);
  // Creates every key of `keys` with the keys above them. Many subkeys of
  // one parent are written in one pass straight into the hive's bytes, not
  // one by one through hivex, whose cost grows with the square of their
  // number.
  void createKeys(const std::vector<KeyPath>& keys);
  void setValue(const KeyPath& key, const RegValue& value);  // creates the key
  // Sets several values of one key with one rewrite of its value list.
  void setValues(const KeyPath& key, const std::vector<RegValue>& values);
  bool deleteValue(const KeyPath& key, std::string_view name);
  bool deleteKey(const KeyPath& key);  // with every subkey; never the root
  bool dirty() const;
  void commit();
  // Copies the file (and its logs) into the backup folder now, unless this
  // run copied it already; the copy before the first write is then this one.
  void backUp();

 private:
  struct Handle;
  std::size_t findNode(const KeyPath& key) const;  // 0 when missing
  std::size_t findChild(std::size_t parent, std::string_view name) const;
  std::size_t createKeyLocked(const KeyPath& key);
  void addSubkeys(std::size_t node, const KeyPath& parent, const std::vector<std::string>& names);
  void addSubkeysInImage(std::size_t node, const KeyPath& parent, const std::vector<std::string>& names);
  void openImage();
  void noteReadFault(const std::string& what) const;
  void requireWritable();
  void copyOnce();
  const HiveNameIndex::Names& valueNames(std::size_t node, bool forRewrite) const;
  std::optional<RegValue> readValue(HiveNameIndex::Name name, bool forRewrite) const;
  std::vector<RegValue> readValues(std::size_t node, bool forRewrite = false) const;
  void writeValues(std::size_t node, const std::vector<RegValue>& values, const KeyPath& key);

  std::filesystem::path file_;
  std::filesystem::path backupFolder_;
  std::filesystem::path image_;  // what hivex opens: the file, or its recovered copy
  int imageFd_ = -1;             // the recovered copy in memory
  std::vector<std::filesystem::path> logs_;
  std::vector<std::string> logsApplied_;
  std::string readWarning_;
  mutable std::string readFault_;
  mutable std::mutex faultLock_;
  std::unique_ptr<Handle> h_;
  mutable HiveNameIndex names_;  // filled by readers, emptied by writes
  std::string refusal_;
  bool writable_ = false;
  bool dirty_ = false;
  bool copied_ = false;
  mutable std::shared_mutex lock_;
};

}  // namespace kv::platform
