/*
 * Wraps one registry hive file in a hivex handle, guarded by a shared mutex so that readers run
 * together and each write runs alone. Before hivex opens anything, the constructor decides what it
 * reads. When the base block says Windows did not write the hive back, the logs beside it are
 * replayed into a memfd copy, and hivex opens that copy instead. Problems found there become a
 * read warning and a write refusal. Reads walk keys through a per-node name index, and the first
 * failed read is kept as a fault. The first write reopens the image with write access; edits stay
 * in hivex's memory until commit backs up the hive and its logs once and hands a temporary written
 * by hivex to commitDurably.
 */
#include "platform/hive_file.h"

#include <fcntl.h>
#include <hivex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/byte_view.h"
#include "platform/durable_file.h"
#include "platform/hive_base_block.h"
#include "platform/file_time.h"
#include "platform/hive_log_replay.h"
#include "platform/hive_subkey_batch.h"
#include "platform/registry_error.h"
#include "platform/regular_file.h"
#include "platform/text_codec.h"

namespace kv::platform {
namespace fs = std::filesystem;

// Owns the hivex handle, so replacing h_ closes the handle it held; a null handle is not closed.
struct HiveFile::Handle {
  hive_h* h = nullptr;
  ~Handle() {
    if (h) hivex_close(h);
  }
};

namespace {

// hivex can fail without setting errno, so callers zero errno before the call, and a zero errno
// here is reported as a damaged hive.
std::string errnoText() { return errno ? std::strerror(errno) : "damaged hive"; }

// Builds the path used in messages, e.g. {"Software","Foo"} gives \Software\Foo; the empty root
// path gives a single backslash.
std::string joinKey(const KeyPath& key) {
  std::string out;
  for (const auto& part : key) out += "\\" + part;
  return out.empty() ? "\\" : out;
}

// `image` is the file hivex reads, `shown` the hive it stands for.
hive_h* openHive(const fs::path& image, int flags, const fs::path& shown) {
  // Cleared first so that errnoText cannot report an error left over from an earlier call.
  errno = 0;
  hive_h* h = hivex_open(image.c_str(), flags);
  if (!h) throw RegistryError("cannot open hive " + shown.string() + ": " + errnoText());
  return h;
}

// Transaction logs are a fraction of their hive, and Windows keeps a hive
// below 2 GiB: larger files are not what they claim to be.
constexpr std::size_t kMaxHiveSize = std::size_t{1} << 31;
// 2^29 bytes; readRegular cuts a longer log to this length rather than refusing it.
constexpr std::size_t kMaxLogSize = std::size_t{1} << 29;

// Up to `limit` bytes of `file`, which must be a regular file: a FIFO, a
// device or a link is refused without opening it.
std::vector<std::uint8_t> readRegular(const fs::path& file, std::size_t limit) {
  std::error_code ec;
  struct stat st {};
  const int fd = host::openRegularFile(file, O_RDONLY, ec, &st);
  if (fd < 0) throw RegistryError("cannot open hive " + file.string() + ": " + ec.message());
  // The size from the stat filled in by openRegularFile is capped at limit, so a 3 GiB file read
  // with kMaxHiveSize yields at most 2 GiB.
  std::vector<std::uint8_t> out(std::min<std::size_t>(limit, static_cast<std::size_t>(st.st_size)));
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file or an error other than EINTR stops the loop early, and the resize below keeps
    // only what was read, so a file that shrank gives fewer bytes without an error.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(got);
  return out;
}

// NAME.LOG, NAME.LOG1 and NAME.LOG2 beside the hive, in any case. Links and
// special files are never taken for logs; one that cannot be read counts as
// damaged.
HiveLogs findLogs(const fs::path& hive, std::vector<fs::path>& found) {
  // The HiveLogs slots log, log1 and log2 are filled from matching directory entries; every
  // matched path is also appended to found.
  HiveLogs logs;
  const std::string base = hive.filename().string();
  std::error_code ec;
  // An empty parent path means a name relative to the working directory, so "." is listed; an
  // error opening the directory leaves the loop with nothing to visit.
  for (const auto& entry : fs::directory_iterator(hive.parent_path().empty() ? "." : hive.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    // A name must be longer than the hive's name and start with it, compared without case; for
    // SYSTEM, the entry system.log1 leaves the suffix .log1, which fills log1.
    if (name.size() <= base.size() || !equalsNoCase(std::string_view(name).substr(0, base.size()), base)) continue;
    const std::string_view suffix = std::string_view(name).substr(base.size());
    std::optional<HiveLogFile>* slot = equalsNoCase(suffix, ".LOG")    ? &logs.log
                                       : equalsNoCase(suffix, ".LOG1") ? &logs.log1
                                       : equalsNoCase(suffix, ".LOG2") ? &logs.log2
                                                                       : nullptr;
    // is_regular_file follows links, so the symlink test is what rejects a link to a regular file.
    if (!slot || !entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    HiveLogFile log{name, {}};
    // A log that cannot be opened keeps empty bytes and still fills its slot, so replay sees it as
    // present but too short rather than missing.
    try {
      log.bytes = readRegular(entry.path(), kMaxLogSize);
    } catch (const RegistryError&) {
    }
    *slot = std::move(log);
    // Each matched log is remembered for the backup copy, read or not.
    found.push_back(entry.path());
  }
  return logs;
}

// Gives the clause shared by the warning and the refusal; any state other than missing or damaged
// is worded as a mismatch.
std::string logProblem(const HiveLogReplay& replay) {
  switch (replay.state) {
    case HiveLogState::LogsMissing:
      return "its transaction logs are missing";
    case HiveLogState::LogsDamaged:
      return "its transaction logs are damaged (" + replay.problem + ")";
    default:
      return "its transaction logs do not match it (" + replay.problem + ")";
  }
}

// An absent field reads as 0 rather than throwing.
std::uint32_t headerU32(std::span<const std::uint8_t> head, std::size_t at) { return ByteView(head).u32(at).value_or(0); }

bool onReadOnlyMount(const fs::path& file) {
  struct statvfs sv {};
  // Only a successful statvfs with the read-only flag counts; when statvfs fails, the other checks
  // in the constructor decide.
  return statvfs(file.c_str(), &sv) == 0 && (sv.f_flag & ST_RDONLY);
}

// Opens the file again read-only only to fsync it, so that a backup copy is on disk before the
// hive is replaced.
void syncFile(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw RegistryError("cannot open " + path.string() + " to sync it: " + std::strerror(errno));
  int rc = ::fsync(fd);
  // Saved before close, which may change errno.
  int err = errno;
  ::close(fd);
  if (rc != 0) throw RegistryError("cannot sync " + path.string() + ": " + std::strerror(err));
}

// Root passes every access() check, so a file whose mode forbids writing is
// taken at its word: it was made read-only on purpose.
bool hasWriteBit(const fs::path& file) {
  struct stat st {};
  // Any of the owner, group or other write bits counts.
  return ::stat(file.c_str(), &st) == 0 && (st.st_mode & 0222) != 0;
}

bool validKeyName(const std::string& name) {
  // Refuses empty names, names over 255 bytes and names holding a backslash, which would read as
  // two components in a joined path.
  return !name.empty() && name.size() <= 255 && name.find('\\') == std::string::npos;
}

// From this many new subkeys of one key on, they are written straight into
// the hive's bytes: below it hivex's own writing costs less than the copy.
constexpr std::size_t kSubkeysWrittenInImage = 64;

// A file in memory that hivex can write and open by name.
class MemoryFile {
 public:
  // A failed memfd_create leaves fd_ at -1, so valid() is false and the destructor closes nothing.
  explicit MemoryFile(const std::string& name) : fd_(::memfd_create(name.c_str(), MFD_CLOEXEC)) {}
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  bool valid() const { return fd_ >= 0; }
  // hivex takes only file names, so the descriptor is reached through this process's /proc/self/fd
  // entry.
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  // Empty when it cannot be read.
  std::vector<std::uint8_t> read() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return {};
    // Reads with pread from offset 0, whatever the descriptor's position after hivex wrote it.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    for (std::size_t got = 0; got < bytes.size();) {
      const ssize_t n = ::pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return {};
      got += static_cast<std::size_t>(n);
    }
    return bytes;
  }
  bool replace(const std::vector<std::uint8_t>& bytes) {
    // Truncates first so that a shorter replacement leaves no old tail behind.
    if (::ftruncate(fd_, 0) != 0) return false;
    for (std::size_t put = 0; put < bytes.size();) {
      const ssize_t n = ::pwrite(fd_, bytes.data() + put, bytes.size() - put, static_cast<off_t>(put));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      put += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Hands the descriptor to the caller; the destructor then has nothing to close.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

HiveFile::HiveFile(fs::path file, fs::path backupFolder)
    : file_(std::move(file)), backupFolder_(std::move(backupFolder)), h_(std::make_unique<Handle>()) {
  // Must run before hivex opens anything, since it sets image_ to either the file or the recovered
  // memfd copy.
  openImage();
  // Flags 0 open the image read-only; a file that hivex cannot parse throws here, including one
  // that openImage passed over without checks.
  h_->h = openHive(image_, 0, file_);
  // A refusal from openImage already gives the reason, and the read-only checks do not replace it.
  if (!refusal_.empty()) return;
  // The file needs a write bit, write access and a writable mount, and its directory needs write
  // access, because commit creates a temporary beside the hive.
  if (onReadOnlyMount(file_) || !hasWriteBit(file_) || ::access(file_.c_str(), W_OK) != 0 ||
      ::access(file_.parent_path().empty() ? "." : file_.parent_path().c_str(), W_OK) != 0)
    refusal_ = "hive " + file_.string() + " is read-only: refusing to write";
}

HiveFile::~HiveFile() {
  // The hivex handle goes first, since it may have opened the memfd by its /proc path.
  h_.reset();
  if (imageFd_ >= 0) ::close(imageFd_);
}

// Decides what hivex reads: the file itself, or the copy its logs bring up
// to date. The base block tells whether Windows wrote the hive back: a damaged
// one or two different sequence numbers mean it did not.
void HiveFile::openImage() {
  namespace bb = base_block;
  image_ = file_;
  std::vector<std::uint8_t> head = readRegular(file_, bb::kSize);
  // A short file, or one without the regf signature, goes to hivex unchanged, so that hivex's open
  // reports what is wrong.
  if (head.size() < bb::kSize || std::memcmp(head.data(), "regf", 4) != 0) return;  // hivex says what is wrong
  std::error_code ec;
  std::size_t imageSize = static_cast<std::size_t>(fs::file_size(file_, ec));
  if (ec) throw RegistryError("cannot open hive " + file_.string() + ": " + ec.message());
  // Written back means the checksum matches and both sequence numbers agree; sequences 41 and 42,
  // for example, mean an unfinished write, so the logs are consulted.
  const bool writtenBack = headerU32(head, bb::kChecksum) == bb::checksum(head) &&
                           headerU32(head, bb::kSequence1) == headerU32(head, bb::kSequence2);
  if (!writtenBack) {
    const HiveLogs logs = findLogs(file_, logs_);
    // The whole hive, up to 2 GiB, goes to the replay together with whichever logs were found.
    HiveLogReplay replay = replayHiveLogs(readRegular(file_, kMaxHiveSize), logs);
    // When the logs cannot bring the hive up to date, image_ stays the file itself: it is still
    // read, but writing is refused.
    if (replay.state != HiveLogState::Recovered) {
      readWarning_ = "hive " + file_.string() + " was not written back by Windows and " + logProblem(replay) +
                     ": read as it lies, without the changes Windows kept in its logs";
      refusal_ = "hive " + file_.string() + " was not written back by Windows and " + logProblem(replay) +
                 ": refusing to write it";
    } else {
      // The recovered bytes live only in this memfd, and the file on disk is untouched until
      // commit.
      imageFd_ = ::memfd_create(file_.filename().c_str(), MFD_CLOEXEC);
      if (imageFd_ < 0 || ::write(imageFd_, replay.hive.data(), replay.hive.size()) != static_cast<ssize_t>(replay.hive.size()))
        throw RegistryError("cannot keep the recovered copy of hive " + file_.string() + ": " + std::strerror(errno));
      image_ = "/proc/self/fd/" + std::to_string(imageFd_);
      logsApplied_ = std::move(replay.applied);
      // From here on, the size check below looks at the recovered base block and length, not the
      // file's.
      head.assign(replay.hive.begin(), replay.hive.begin() + bb::kSize);
      imageSize = replay.hive.size();
    }
  }
  // The bins size in the base block plus the base block gives the length the hive claims; a bins
  // size of 0x100000, for example, names kSize + 0x100000 bytes.
  const std::size_t named = bb::kSize + headerU32(head, bb::kBinsSize);
  // Checked only when nothing has been refused yet, so a reason about the logs is kept.
  if (imageSize < named && refusal_.empty()) {
    readWarning_ = "hive " + file_.string() + " is damaged: it ends after " + std::to_string(imageSize) +
                   " bytes, its header names " + std::to_string(named) + "; read as far as it goes";
    refusal_ = "hive " + file_.string() + " is damaged (it is shorter than its header says): refusing to write it";
  }
}

std::string HiveFile::writeRefusal() const { return refusal_; }

std::string HiveFile::readFault() const {
  std::lock_guard lock(faultLock_);
  return readFault_;
}

// Keeps only the first fault; const readers hold only the shared lock, so the mutable field has
// its own mutex.
void HiveFile::noteReadFault(const std::string& what) const {
  std::lock_guard lock(faultLock_);
  if (readFault_.empty()) readFault_ = what;
}

// A subkey list that could not be read completely is noted as a fault but still searched; 0 means
// no such child.
std::size_t HiveFile::findChild(std::size_t parent, std::string_view name) const {
  const HiveNameIndex::Names& children = names_.subkeys(h_->h, parent);
  if (!children.fault().empty())
    noteReadFault("the subkeys of a key in " + file_.string() + " cannot be read: " + children.fault());
  const auto child = children.find(name);
  return child ? child->handle : 0;
}

std::size_t HiveFile::findNode(const KeyPath& key) const {
  // Walks from the root one component at a time; after a step finds nothing, every later step
  // returns 0 at once.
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
  const HiveNameIndex::Names& children = names_.subkeys(h_->h, node);
  // A listing must be complete, so a fault here throws as well as being noted.
  if (!children.fault().empty()) {
    const std::string why = "cannot list the subkeys of " + joinKey(key) + " in " + file_.string() + ": " + children.fault();
    noteReadFault(why);
    throw RegistryError(why);
  }
  std::vector<std::string> names;
  names.reserve(children.size());
  for (std::size_t i = 0; i < children.size(); ++i)
    if (children[i].handle != 0) names.emplace_back(children[i].name);
  return names;
}

// For reading, an undecodable value name is noted and passed over; a rewrite would drop that
// value, so with forRewrite it throws.
const HiveNameIndex::Names& HiveFile::valueNames(std::size_t node, bool forRewrite) const {
  const HiveNameIndex::Names& names = names_.values(h_->h, node);
  if (!names.fault().empty()) {
    const std::string why = "cannot read the values of a key in " + file_.string() + ": " + names.fault();
    noteReadFault(why);
    throw RegistryError(why);
  }
  if (names.undecoded() > 0) {
    const std::string why = "a value name of a key in " + file_.string() + " cannot be read";
    noteReadFault(why);
    if (forRewrite) throw RegistryError("cannot rewrite a key in " + file_.string() + ": " + why);
  }
  return names;
}

std::optional<RegValue> HiveFile::readValue(HiveNameIndex::Name name, bool forRewrite) const {
  RegValue rv;
  rv.name = name.name;
  hive_type t{};
  std::size_t len = 0;
  errno = 0;
  // hivex_value_value hands back a malloc'd buffer, which is copied into rv.data and then freed
  // below.
  char* data = hivex_value_value(h_->h, name.handle, &t, &len);
  if (!data) {
    // Reading skips a damaged value; rewriting the key would lose it.
    const std::string why = "value \"" + rv.name + "\" of a key in " + file_.string() + " cannot be read: " + errnoText();
    noteReadFault(why);
    if (forRewrite) throw RegistryError("cannot rewrite a key in " + file_.string() + ": " + why);
    return std::nullopt;
  }
  // Hives hold types hivex's enum does not name; copy the raw bits.
  static_assert(sizeof t == sizeof rv.type);
  std::memcpy(&rv.type, &t, sizeof rv.type);
  rv.data.assign(reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + len);
  std::free(data);
  return rv;
}

std::vector<RegValue> HiveFile::readValues(std::size_t node, bool forRewrite) const {
  const HiveNameIndex::Names& names = valueNames(node, forRewrite);
  std::vector<RegValue> out;
  out.reserve(names.size());
  // A value that fails to read is left out, unless forRewrite made readValue throw.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (auto v = readValue(names[i], forRewrite)) out.push_back(std::move(*v));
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
  // Matches the name through the index; an unknown name gives nullopt without reading any data.
  const auto found = valueNames(node, false).find(name);
  return found ? readValue(*found, false) : std::nullopt;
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
    const auto child = names_.subkeys(h_->h, node).find(part);
    // One missing component makes the whole result nullopt; otherwise each name in the result is
    // the spelling stored in the hive.
    if (!child) return std::nullopt;
    node = child->handle;
    out.emplace_back(child->name);
  }
  return out;
}

// Called under the exclusive lock before each write. The refusal and the read fault are checked on
// every call; the reopen happens only once.
void HiveFile::requireWritable() {
  if (!refusal_.empty()) throw RegistryError(refusal_);
  if (const std::string fault = readFault(); !fault.empty())
    throw RegistryError("hive " + file_.string() + " did not read completely (" + fault + "): refusing to write it");
  if (writable_) return;
  auto fresh = std::make_unique<Handle>();
  // Reopens image_ with write access; after a replay that is the memfd copy, so writes build on
  // the recovered state.
  fresh->h = openHive(image_, HIVEX_OPEN_WRITE, file_);
  h_ = std::move(fresh);
  // The index was filled through the old handle and is emptied with it.
  names_.clear();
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
  // The entries point into values without copying, so values must stay alive until the call below
  // returns.
  std::vector<hive_set_value> set(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    set[i].key = const_cast<char*>(values[i].name.c_str());
    std::memcpy(&set[i].t, &values[i].type, sizeof set[i].t);
    set[i].len = values[i].data.size();
    set[i].value = reinterpret_cast<char*>(const_cast<std::uint8_t*>(values[i].data.data()));
  }
  errno = 0;
  // Replaces the key's whole value list with set; any value left out of set is removed from the
  // key.
  const int rc = hivex_node_set_values(h_->h, node, set.size(), set.data(), 0);
  const std::string why = rc != 0 ? errnoText() : std::string();
  // Done whether or not the call failed, so the next read asks hivex again.
  names_.forgetValues(node);
  if (rc != 0) throw RegistryError("cannot write the values of " + joinKey(key) + " in " + file_.string() + ": " + why);
  dirty_ = true;
}

void HiveFile::createKey(const KeyPath& key) {
  std::unique_lock lock(lock_);
  requireWritable();
  createKeyLocked(key);
}

// The caller holds the exclusive lock and has passed requireWritable. Existing components are
// reused, and each missing one is added and entered in the index. It returns the node of the last
// component, or the root for an empty path.
std::size_t HiveFile::createKeyLocked(const KeyPath& key) {
  std::size_t node = hivex_root(h_->h);
  for (const auto& part : key) {
    if (!validKeyName(part))
      throw RegistryError("cannot create key " + joinKey(key) + " in " + file_.string() + ": bad key name \"" + part + "\"");
    std::size_t child = findChild(node, part);
    if (!child) {
      errno = 0;
      child = hivex_node_add_child(h_->h, node, part.c_str());
      if (!child)
        throw RegistryError("cannot create key " + joinKey(key) + " in " + file_.string() + ": " + errnoText());
      names_.subkeyAdded(node, part, child);
      dirty_ = true;
    }
    node = child;
  }
  return node;
}

void HiveFile::createKeys(const std::vector<KeyPath>& keys) {
  std::unique_lock lock(lock_);
  requireWritable();
  std::size_t deepest = 0;
  for (const auto& key : keys) deepest = std::max(deepest, key.size());
  // Level by level: the parents of one level are the keys of the one before.
  for (std::size_t level = 1; level <= deepest; ++level) {
    // Keys are grouped by parent path, folded to one case, so each parent gets all its new
    // children in one addSubkeys call; at level 2, {A,B} and {a,C} share the parent \A.
    std::vector<std::pair<KeyPath, std::vector<std::string>>> groups;
    std::unordered_map<std::string, std::size_t> byParent;
    for (const auto& key : keys) {
      if (key.size() < level) continue;
      const KeyPath parent(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(level - 1));
      const auto [at, added] = byParent.emplace(foldCase(joinKey(parent)), groups.size());
      if (added) groups.push_back({parent, {}});
      groups[at->second].second.push_back(key[level - 1]);
    }
    // createKeyLocked returns the parent's node, creating the parent if needed; at level 1 the
    // empty parent path gives the root.
    for (const auto& [parent, names] : groups) addSubkeys(createKeyLocked(parent), parent, names);
  }
}

void HiveFile::addSubkeys(std::size_t node, const KeyPath& parent, const std::vector<std::string>& names) {
  std::vector<std::string> fresh;
  std::unordered_set<std::string> seen;
  for (const auto& name : names) {
    if (!validKeyName(name))
      throw RegistryError("cannot create key " + joinKey(parent) + "\\" + name + " in " + file_.string() +
                          ": bad key name");
    // Case duplicates and names that already exist are dropped before counting, so the threshold
    // counts only the keys actually added.
    if (seen.insert(foldCase(name)).second && !findChild(node, name)) fresh.push_back(name);
  }
  // With 64 or more new names, all go into the image in one pass; fewer go one by one through
  // createKeyLocked.
  if (fresh.size() >= kSubkeysWrittenInImage) return addSubkeysInImage(node, parent, fresh);
  for (const auto& name : fresh) {
    KeyPath key = parent;
    key.push_back(name);
    createKeyLocked(key);
  }
}

// hivex writes what it holds into a file in memory; the new keys go into
// those bytes, and hivex opens them again. Until the edit has succeeded
// the old handle stays, so a damaged hive is left as it was.
void HiveFile::addSubkeysInImage(std::size_t node, const KeyPath& parent, const std::vector<std::string>& names) {
  const std::string where = "cannot create " + std::to_string(names.size()) + " subkeys of " + joinKey(parent) +
                            " in " + file_.string() + ": ";
  // The hive's file name serves only as the memfd's label.
  MemoryFile edited(file_.filename().string());
  if (!edited.valid()) throw RegistryError(where + "cannot make a file in memory: " + std::strerror(errno));
  errno = 0;
  // hivex writes its state to the memfd, including edits not yet committed.
  if (hivex_commit(h_->h, edited.path().c_str(), 0) != 0) throw RegistryError(where + errnoText());
  std::vector<std::uint8_t> bytes = edited.read();
  try {
    // Every new subkey gets the same timestamp: the current time as a FILETIME.
    addSubkeysToImage(bytes, node, names, fileTimeFromSystem(std::chrono::system_clock::now()));
  } catch (const RegistryError& e) {
    throw RegistryError(where + e.what());
  }
  if (!edited.replace(bytes)) throw RegistryError(where + "cannot write the file in memory: " + std::strerror(errno));
  auto reopened = std::make_unique<Handle>();
  // Any throw before this point leaves h_ and image_ as they were, and edited's destructor closes
  // the memfd.
  reopened->h = openHive(edited.path(), HIVEX_OPEN_WRITE, file_);
  h_ = std::move(reopened);
  // The old image memfd is closed only once the new handle is in place; the edited memfd becomes
  // image_ and lives as long as this object.
  if (imageFd_ >= 0) ::close(imageFd_);
  imageFd_ = edited.release();
  image_ = "/proc/self/fd/" + std::to_string(imageFd_);
  // The index describes the handle that was replaced, so all of it goes.
  names_.clear();
  dirty_ = true;
}

void HiveFile::setValue(const KeyPath& key, const RegValue& value) { setValues(key, {value}); }

void HiveFile::setValues(const KeyPath& key, const std::vector<RegValue>& values) {
  // Sizes are checked before createKey, so an oversized value creates no key.
  for (const auto& value : values)
    if (value.data.size() > kMaxWritableValueSize)
      throw RegistryError("cannot write value \"" + value.name + "\" of " + joinKey(key) + " in " + file_.string() +
                          ": " + std::to_string(value.data.size()) + " bytes is more than the " +
                          std::to_string(kMaxWritableValueSize) + " a value may hold here");
  // createKey takes and releases the lock itself, so the exclusive lock is taken again after it.
  createKey(key);
  std::unique_lock lock(lock_);
  const std::size_t node = findNode(key);
  // Read for rewrite, so any value that cannot be read throws, since writeValues replaces the
  // whole list.
  auto stored = readValues(node, true);
  std::unordered_map<std::string, std::size_t> byName;
  for (std::size_t i = 0; i < stored.size(); ++i) byName.emplace(foldCase(stored[i].name), i);
  for (const auto& value : values) {
    // Names match without case: setting "Path" where "PATH" is stored changes the type and data of
    // PATH, while a name not yet stored is appended.
    const auto [at, added] = byName.emplace(foldCase(value.name), stored.size());
    if (added) {
      stored.push_back(value);
      continue;
    }
    RegValue& same = stored[at->second];
    same.type = value.type;  // the stored spelling of the name stays
    same.data = value.data;
  }
  writeValues(node, stored, key);
}

bool HiveFile::deleteValue(const KeyPath& key, std::string_view name) {
  std::unique_lock lock(lock_);
  requireWritable();
  const std::size_t node = findNode(key);
  if (!node) return false;
  auto values = readValues(node, true);
  // Removes every value whose name matches without case; when none does, it returns false and the
  // key is left unwritten.
  auto gone = std::remove_if(values.begin(), values.end(), [&](const RegValue& v) { return equalsNoCase(v.name, name); });
  if (gone == values.end()) return false;
  values.erase(gone, values.end());
  writeValues(node, values, key);
  return true;
}

bool HiveFile::deleteKey(const KeyPath& key) {
  // Checked before locking or reopening, since the root is never deleted.
  if (key.empty()) throw RegistryError("cannot delete the root key of hive " + file_.string());
  std::unique_lock lock(lock_);
  requireWritable();
  const std::size_t node = findNode(key);
  if (!node) return false;
  // The parent is found before the delete so that its index entry can be updated afterwards.
  const std::size_t parent = findNode(KeyPath(key.begin(), key.end() - 1));
  errno = 0;
  const int rc = hivex_node_delete_child(h_->h, node);
  if (rc != 0) {
    const std::string why = errnoText();
    names_.clear();  // hivex may have stopped half-way
    throw RegistryError("cannot delete key " + joinKey(key) + " in " + file_.string() + ": " + why);
  }
  names_.subkeyRemoved(parent, key.back());
  dirty_ = true;
  return true;
}

bool HiveFile::dirty() const {
  std::shared_lock lock(lock_);
  return dirty_;
}

// The hive as it lay, with the logs beside it: together they are the state a
// restore brings back.
void HiveFile::copyOnce() {
  // Runs at most once per object, and not at all when no backup folder was given.
  if (copied_ || backupFolder_.empty()) return;
  std::error_code ec;
  // A failure here is left for copy_file below to report.
  fs::create_directories(backupFolder_, ec);
  // Copies are named after the hive's folder and file, e.g. config/SYSTEM becomes config_SYSTEM.
  // While that exists, .1, .2 and so on are tried, and the logs get the same suffix.
  const std::string prefix = file_.parent_path().filename().string() + "_";
  std::string suffix;
  for (int n = 1; fs::exists(backupFolder_ / (prefix + file_.filename().string() + suffix), ec); ++n)
    suffix = "." + std::to_string(n);
  std::vector<fs::path> originals{file_};
  originals.insert(originals.end(), logs_.begin(), logs_.end());
  for (const fs::path& original : originals) {
    const fs::path copy = backupFolder_ / (prefix + original.filename().string() + suffix);
    // copy_file with default options fails when the target exists, so an existing backup is not
    // overwritten.
    if (!fs::copy_file(original, copy, ec))
      throw RegistryError("cannot copy " + original.string() + " to " + copy.string() + " before writing hive " +
                          file_.string() + ": " + ec.message());
    syncFile(copy);
  }
  // Set only once every copy has succeeded, so after a failure the next call tries again.
  copied_ = true;
}

void HiveFile::backUp() {
  std::unique_lock lock(lock_);
  copyOnce();
}

void HiveFile::commit() {
  std::unique_lock lock(lock_);
  // With no edit made, nothing is written, not even the backup.
  if (!dirty_) return;
  copyOnce();
  // The hive's permission bits are read so that the temporary gets the same mode.
  struct stat st {};
  if (::stat(file_.c_str(), &st) != 0)
    throw RegistryError("cannot commit hive " + file_.string() + ": " + std::strerror(errno));
  try {
    // hivex writes the hive itself, into a file made for it beside the hive.
    const fs::path temp = createTemporaryBeside(file_, st.st_mode & 07777);
    errno = 0;
    // hivex writes the whole hive into the temporary; on failure the temporary is removed before
    // throwing.
    if (hivex_commit(h_->h, temp.c_str(), 0) != 0) {
      const std::string why = errnoText();
      ::unlink(temp.c_str());
      throw RegistryError("cannot commit hive " + file_.string() + ": " + why);
    }
    commitDurably(temp, file_);
  } catch (const FileWriteError& e) {
    throw RegistryError(std::string("cannot commit hive: ") + e.what());
  }
  // Cleared only after a successful commit, so a failed commit leaves the edits pending and a
  // later commit tries again.
  dirty_ = false;
}

}  // namespace kv::platform
