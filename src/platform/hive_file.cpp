#include "platform/hive_file.h"

#include <fcntl.h>
#include <hivex.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/registry_error.h"
#include "platform/text_codec.h"

namespace kv::platform {
namespace fs = std::filesystem;

struct HiveFile::Handle {
  hive_h* h = nullptr;
  ~Handle() {
    if (h) hivex_close(h);
  }
};

namespace {

std::string errnoText() { return errno ? std::strerror(errno) : "damaged hive"; }

std::string joinKey(const KeyPath& key) {
  std::string out;
  for (const auto& part : key) out += "\\" + part;
  return out.empty() ? "\\" : out;
}

hive_h* openHive(const fs::path& file, int flags) {
  errno = 0;
  hive_h* h = hivex_open(file.c_str(), flags);
  if (!h) throw RegistryError("cannot open hive " + file.string() + ": " + errnoText());
  return h;
}

// Sequence numbers 1 and 2 of the base block; Windows raises the first before
// writing and the second after, so unequal numbers mean an unfinished write.
std::array<std::uint32_t, 2> sequenceNumbers(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 12> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  if (!in) throw RegistryError("cannot read the header of hive " + file.string());
  auto at = [&](int o) {
    return static_cast<std::uint32_t>(head[o]) | static_cast<std::uint32_t>(head[o + 1]) << 8 |
           static_cast<std::uint32_t>(head[o + 2]) << 16 | static_cast<std::uint32_t>(head[o + 3]) << 24;
  };
  return {at(4), at(8)};
}

bool onReadOnlyMount(const fs::path& file) {
  struct statvfs sv {};
  return statvfs(file.c_str(), &sv) == 0 && (sv.f_flag & ST_RDONLY);
}

void syncPath(const fs::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw RegistryError("cannot open " + path.string() + " to sync it: " + std::strerror(errno));
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0) throw RegistryError("cannot sync " + path.string() + ": " + std::strerror(err));
}

// Root passes every access() check, so a file whose mode forbids writing is
// taken at its word: it was made read-only on purpose.
bool hasWriteBit(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && (st.st_mode & 0222) != 0;
}

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

HiveFile::HiveFile(fs::path file, fs::path backupFolder)
    : file_(std::move(file)), backupFolder_(std::move(backupFolder)), h_(std::make_unique<Handle>()) {
  h_->h = openHive(file_, 0);
  const auto seq = sequenceNumbers(file_);
  if (seq[0] != seq[1]) {
    refusal_ = "hive " + file_.string() + " was not shut down cleanly (sequence numbers " +
               std::to_string(seq[0]) + " and " + std::to_string(seq[1]) +
               " differ; its logs hold changes never written into it): refusing to write";
  } else if (onReadOnlyMount(file_) || !hasWriteBit(file_) || ::access(file_.c_str(), W_OK) != 0 ||
             ::access(file_.parent_path().empty() ? "." : file_.parent_path().c_str(), W_OK) != 0) {
    refusal_ = "hive " + file_.string() + " is read-only: refusing to write";
  }
}

HiveFile::~HiveFile() = default;

std::string HiveFile::writeRefusal() const { return refusal_; }

std::size_t HiveFile::findChild(std::size_t parent, std::string_view name) const {
  const std::string wanted(name);
  errno = 0;
  hive_node_h child = hivex_node_get_child(h_->h, parent, wanted.c_str());
  if (child || isAscii(name)) return child;
  // hivex folds only ASCII; compare the rest the way Windows does.
  hive_node_h* children = hivex_node_children(h_->h, parent);
  if (!children) return 0;
  std::size_t found = 0;
  for (hive_node_h* c = children; *c && !found; ++c) {
    char* n = hivex_node_name(h_->h, *c);
    if (n && equalsNoCase(n, name)) found = *c;
    std::free(n);
  }
  std::free(children);
  return found;
}

std::size_t HiveFile::findNode(const KeyPath& key) const {
  std::size_t node = hivex_root(h_->h);
  for (const auto& part : key) {
    if (!node) return 0;
    node = findChild(node, part);
  }
  return node;
}

bool HiveFile::keyExists(const KeyPath& key) const {
  std::shared_lock lock(lock_);
  return findNode(key) != 0;
}

std::optional<std::vector<std::string>> HiveFile::subkeyNames(const KeyPath& key) const {
  std::shared_lock lock(lock_);
  const std::size_t node = findNode(key);
  if (!node) return std::nullopt;
  errno = 0;
  hive_node_h* children = hivex_node_children(h_->h, node);
  if (!children)
    throw RegistryError("cannot list the subkeys of " + joinKey(key) + " in " + file_.string() + ": " + errnoText());
  std::vector<std::string> names;
  for (hive_node_h* c = children; *c; ++c) {
    char* n = hivex_node_name(h_->h, *c);
    if (n) names.emplace_back(n);
    std::free(n);
  }
  std::free(children);
  return names;
}

std::vector<RegValue> HiveFile::readValues(std::size_t node, bool forRewrite) const {
  errno = 0;
  hive_value_h* vals = hivex_node_values(h_->h, node);
  if (!vals) throw RegistryError("cannot read the values of a key in " + file_.string() + ": " + errnoText());
  const std::unique_ptr<hive_value_h, decltype(&std::free)> owned(vals, &std::free);
  std::vector<RegValue> out;
  for (hive_value_h* v = vals; *v; ++v) {
    RegValue rv;
    char* key = hivex_value_key(h_->h, *v);
    if (!key) {
      if (forRewrite) {
        throw RegistryError("cannot rewrite a key in " + file_.string() + ": a value name cannot be read");
      }
      continue;
    }
    rv.name = key;
    std::free(key);
    hive_type t{};
    std::size_t len = 0;
    char* data = hivex_value_value(h_->h, *v, &t, &len);
    if (!data) {
      // Reading skips a damaged value; rewriting the key would lose it.
      if (forRewrite)
        throw RegistryError("cannot rewrite a key in " + file_.string() + ": its value \"" + rv.name +
                            "\" cannot be read: " + errnoText());
      continue;
    }
    // Hives hold types hivex's enum does not name; copy the raw bits.
    static_assert(sizeof t == sizeof rv.type);
    std::memcpy(&rv.type, &t, sizeof rv.type);
    rv.data.assign(reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + len);
    std::free(data);
    out.push_back(std::move(rv));
  }
  return out;
}

std::optional<std::vector<RegValue>> HiveFile::values(const KeyPath& key) const {
  std::shared_lock lock(lock_);
  const std::size_t node = findNode(key);
  if (!node) return std::nullopt;
  return readValues(node);
}

std::optional<RegValue> HiveFile::value(const KeyPath& key, std::string_view name) const {
  std::shared_lock lock(lock_);
  const std::size_t node = findNode(key);
  if (!node) return std::nullopt;
  for (auto& v : readValues(node))
    if (equalsNoCase(v.name, name)) return std::move(v);
  return std::nullopt;
}

std::optional<std::int64_t> HiveFile::keyTimestamp(const KeyPath& key) const {
  std::shared_lock lock(lock_);
  const std::size_t node = findNode(key);
  if (!node) return std::nullopt;
  return hivex_node_timestamp(h_->h, node);
}

std::optional<KeyPath> HiveFile::storedCase(const KeyPath& key) const {
  std::shared_lock lock(lock_);
  KeyPath out;
  std::size_t node = hivex_root(h_->h);
  for (const auto& part : key) {
    node = findChild(node, part);
    if (!node) return std::nullopt;
    char* n = hivex_node_name(h_->h, node);
    out.emplace_back(n ? n : part);
    std::free(n);
  }
  return out;
}

void HiveFile::requireWritable() {
  if (!refusal_.empty()) throw RegistryError(refusal_);
  if (writable_) return;
  auto fresh = std::make_unique<Handle>();
  fresh->h = openHive(file_, HIVEX_OPEN_WRITE);
  h_ = std::move(fresh);
  writable_ = true;
}

void HiveFile::writeValues(std::size_t node, const std::vector<RegValue>& values, const KeyPath& key) {
  // hivex rewrites every value of the key and would store a big one in a
  // single cell, which Windows does not read back: such keys stay untouched.
  for (const auto& v : values)
    if (v.data.size() > kMaxWritableValueSize)
      throw RegistryError("cannot write key " + joinKey(key) + " in " + file_.string() + ": its value \"" + v.name +
                          "\" holds " + std::to_string(v.data.size()) + " bytes, more than the " +
                          std::to_string(kMaxWritableValueSize) + " this program can write safely");
  std::vector<hive_set_value> set(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    set[i].key = const_cast<char*>(values[i].name.c_str());
    std::memcpy(&set[i].t, &values[i].type, sizeof set[i].t);
    set[i].len = values[i].data.size();
    set[i].value = reinterpret_cast<char*>(const_cast<std::uint8_t*>(values[i].data.data()));
  }
  errno = 0;
  if (hivex_node_set_values(h_->h, node, set.size(), set.data(), 0) != 0)
    throw RegistryError("cannot write the values of " + joinKey(key) + " in " + file_.string() + ": " + errnoText());
  dirty_ = true;
}

void HiveFile::createKey(const KeyPath& key) {
  std::unique_lock lock(lock_);
  requireWritable();
  std::size_t node = hivex_root(h_->h);
  for (const auto& part : key) {
    if (part.empty() || part.size() > 255 || part.find('\\') != std::string::npos)
      throw RegistryError("cannot create key " + joinKey(key) + " in " + file_.string() + ": bad key name \"" + part + "\"");
    std::size_t child = findChild(node, part);
    if (!child) {
      errno = 0;
      child = hivex_node_add_child(h_->h, node, part.c_str());
      if (!child)
        throw RegistryError("cannot create key " + joinKey(key) + " in " + file_.string() + ": " + errnoText());
      dirty_ = true;
    }
    node = child;
  }
}

void HiveFile::setValue(const KeyPath& key, const RegValue& value) {
  if (value.data.size() > kMaxWritableValueSize)
    throw RegistryError("cannot write value \"" + value.name + "\" of " + joinKey(key) + " in " + file_.string() +
                        ": " + std::to_string(value.data.size()) + " bytes is more than the " +
                        std::to_string(kMaxWritableValueSize) + " a value may hold here");
  createKey(key);
  std::unique_lock lock(lock_);
  const std::size_t node = findNode(key);
  auto values = readValues(node, true);
  auto same = std::find_if(values.begin(), values.end(), [&](const RegValue& v) { return equalsNoCase(v.name, value.name); });
  if (same != values.end()) {
    const std::string keptName = same->name;
    *same = value;
    same->name = keptName;
  } else {
    values.push_back(value);
  }
  writeValues(node, values, key);
}

bool HiveFile::deleteValue(const KeyPath& key, std::string_view name) {
  std::unique_lock lock(lock_);
  requireWritable();
  const std::size_t node = findNode(key);
  if (!node) return false;
  auto values = readValues(node, true);
  auto gone = std::remove_if(values.begin(), values.end(), [&](const RegValue& v) { return equalsNoCase(v.name, name); });
  if (gone == values.end()) return false;
  values.erase(gone, values.end());
  writeValues(node, values, key);
  return true;
}

bool HiveFile::deleteKey(const KeyPath& key) {
  if (key.empty()) throw RegistryError("cannot delete the root key of hive " + file_.string());
  std::unique_lock lock(lock_);
  requireWritable();
  const std::size_t node = findNode(key);
  if (!node) return false;
  errno = 0;
  if (hivex_node_delete_child(h_->h, node) != 0)
    throw RegistryError("cannot delete key " + joinKey(key) + " in " + file_.string() + ": " + errnoText());
  dirty_ = true;
  return true;
}

bool HiveFile::dirty() const {
  std::shared_lock lock(lock_);
  return dirty_;
}

void HiveFile::copyOnce() {
  if (copied_ || backupFolder_.empty()) return;
  std::error_code ec;
  fs::create_directories(backupFolder_, ec);
  fs::path copy = backupFolder_ / (file_.parent_path().filename().string() + "_" + file_.filename().string());
  for (int n = 1; fs::exists(copy, ec); ++n)
    copy = backupFolder_ / (file_.parent_path().filename().string() + "_" + file_.filename().string() + "." + std::to_string(n));
  if (!fs::copy_file(file_, copy, ec))
    throw RegistryError("cannot copy hive " + file_.string() + " to " + copy.string() + " before writing it: " + ec.message());
  syncPath(copy, O_RDONLY);
  copied_ = true;
}

void HiveFile::commit() {
  std::unique_lock lock(lock_);
  if (!dirty_) return;
  copyOnce();
  struct stat st {};
  if (::stat(file_.c_str(), &st) != 0)
    throw RegistryError("cannot commit hive " + file_.string() + ": " + std::strerror(errno));
  const fs::path temp = file_.string() + ".kvnew";
  std::error_code ec;
  fs::remove(temp, ec);
  errno = 0;
  if (hivex_commit(h_->h, temp.c_str(), 0) != 0) {
    const std::string why = errnoText();
    fs::remove(temp, ec);
    throw RegistryError("cannot commit hive " + file_.string() + ": " + why);
  }
  try {
    ::chmod(temp.c_str(), st.st_mode & 07777);
    syncPath(temp, O_RDONLY);
    if (::rename(temp.c_str(), file_.c_str()) != 0)
      throw RegistryError("cannot replace hive " + file_.string() + ": " + std::strerror(errno));
    syncPath(file_.parent_path().empty() ? fs::path(".") : file_.parent_path(), O_RDONLY | O_DIRECTORY);
  } catch (...) {
    fs::remove(temp, ec);
    throw;
  }
  dirty_ = false;
}

}  // namespace kv::platform
