/*
 * Wraps libzip to read and write ZIP archives whose entries may use traditional PKWARE encryption.
 * ZipArchiveWriter only collects entries in a map ordered by name. Its close() copies any existing
 * archive into a temporary file beside it, opens that copy with libzip, adds every pending entry
 * through State::addTo, and then moves the temporary file over the archive. File bytes reach
 * libzip through a callback source that reports each entry's own time. ZipArchiveReader opens the
 * archive once at construction and lists each entry with its libzip index, and read() later opens
 * entries by that index.
 */
#include "fix/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <system_error>

#include "platform/durable_file.h"

namespace kv::fix {

namespace {

// OR'd into every folder's attributes by addFolder, so a folder entry carries this bit whatever
// attributes the caller passed.
constexpr std::uint32_t kDosDirectory = 0x10;

// Text of the last libzip error recorded on an open archive handle; used after any failing call on
// that handle.
std::string archiveErrorText(zip_t* archive) { return zip_strerror(archive); }

// zip_open reports failure only as a numeric code, with no handle to ask, so a temporary
// zip_error_t is built from the code to get its text and is then released.
std::string openErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// A single component between slashes: empty means a doubled slash such as "a//b", and "." or ".."
// would stay at or climb above the destination.
bool componentIsSafe(std::string_view component) {
  return !component.empty() && component != "." && component != "..";
}

// Serves one pending entry's bytes with the entry's own time. The check
// byte of traditional encryption is taken from the source's time, so a
// source that reported the time of adding would not match the time stored
// in the entry, and readers would take the right password for a wrong one.
struct EntrySource {
  // Borrowed pointer into the writer's pending map. The map must outlive the source until
  // zip_close has read it, and close() clears the map only after zip_close.
  const std::vector<std::uint8_t>* data = nullptr;
  time_t modified = 0;
  // Read position within data; rewound on each ZIP_SOURCE_OPEN, so libzip may read the entry more
  // than once.
  std::size_t offset = 0;
  // Holds the error reported through ZIP_SOURCE_ERROR; initialised in entrySource and released on
  // ZIP_SOURCE_FREE.
  zip_error_t error{};
};

// libzip calls this for each operation on an entry's source. user is the EntrySource made by
// entrySource, which this callback owns and deletes on ZIP_SOURCE_FREE.
zip_int64_t serveEntry(void* user, void* out, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<EntrySource*>(user);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      source->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // Hands out at most what is left, and 0 once offset reaches the end, which libzip takes as
      // end of data. Example: 10 bytes read with length 4 give replies of 4, 4, 2 and then 0.
      const std::size_t n = std::min<std::size_t>(length, source->data->size() - source->offset);
      std::copy_n(source->data->data() + source->offset, n, static_cast<std::uint8_t*>(out));
      source->offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(out);
      zip_stat_init(stat);
      stat->size = source->data->size();
      stat->mtime = source->modified;
      // Only size and mtime are marked valid; every other field stays as zip_stat_init left it.
      stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(*stat);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source->error, out, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&source->error);
      delete source;
      return 0;
    // Answers libzip's question about which commands this source handles; the list ends with -1
    // and names exactly the cases above, so no seeking or writing is offered.
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      // Any other command fails with ZIP_ER_OPNOTSUPP, which libzip can then fetch through
      // ZIP_SOURCE_ERROR.
      zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Wraps one pending entry in a callback source. The EntrySource lives on the heap because libzip
// keeps calling into it until it frees the source. If the source cannot be made, the struct is
// released here and null is returned, so the caller reports the archive's error.
zip_source_t* entrySource(zip_t* zip, const std::vector<std::uint8_t>& data, std::int64_t modified) {
  auto* source = new EntrySource{&data, static_cast<time_t>(modified)};
  zip_error_init(&source->error);
  zip_source_t* made = zip_source_function(zip, serveEntry, source);
  if (made == nullptr) {
    zip_error_fini(&source->error);
    delete source;
  }
  return made;
}

}  // namespace

// Rejects absolute names, backslashes, embedded NULs, a drive prefix such as "C:x", and any empty,
// "." or ".." component; one trailing slash is allowed for folders. Example: "a/b/" passes, "a//b"
// fails on its empty middle component, "a/../b" fails on "..", and "/" fails at once.
bool isSafeEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  std::string_view rest = name;
  // Drops just one trailing slash, so a folder is judged by its components. "a//" keeps one slash
  // and then fails on the empty last component.
  if (rest.back() == '/') rest.remove_suffix(1);
  while (true) {
    std::size_t slash = rest.find('/');
    // substr(0, npos) takes the whole remainder, so the last component is checked before the loop
    // returns true.
    if (!componentIsSafe(rest.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

struct ZipArchiveWriter::State {
  struct Pending {
    std::vector<std::uint8_t> data;
    std::int64_t modified = 0;
    std::uint32_t dosAttributes = 0;
  };
  std::filesystem::path archive;
  std::string password;
  // std::less<> allows lookups by string_view. Entries are added to the archive in the map's name
  // order, and a name added twice keeps only its latest data.
  std::map<std::string, Pending, std::less<>> pending;  // folders end with "/"

  // Called by close() on the libzip handle of the temporary copy. Folders reuse an entry of the
  // same name, while files overwrite one. Each entry then gets its time and DOS attributes, and
  // files (never folders) get encryption when a password is set. The first failure throws and
  // leaves the handle for close() to discard.
  void addTo(zip_t* zip) {
    for (auto& [name, entry] : pending) {
      zip_int64_t index = -1;
      if (name.back() == '/') {
        index = zip_name_locate(zip, name.c_str(), ZIP_FL_ENC_UTF_8);
        // zip_dir_add fails on a name already present, so a folder already in the archive is
        // located first and only its time and attributes are set again.
        if (index < 0) index = zip_dir_add(zip, name.c_str(), ZIP_FL_ENC_UTF_8);
      } else {
        zip_source_t* source = entrySource(zip, entry.data, entry.modified);
        if (source == nullptr) throw ZipError(archive.string() + ": cannot add " + name + ": " + archiveErrorText(zip));
        index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // libzip takes ownership of the source only when zip_file_add succeeds, so on failure the
        // source is freed here.
        if (index < 0) zip_source_free(source);
      }
      if (index < 0) throw ZipError(archive.string() + ": cannot add " + name + ": " + archiveErrorText(zip));
      const auto idx = static_cast<zip_uint64_t>(index);
      // The entry's stored time is set to the same entry.modified the source reports, so the two
      // agree.
      bool ok = zip_file_set_mtime(zip, idx, static_cast<time_t>(entry.modified), 0) == 0 &&
                zip_file_set_external_attributes(zip, idx, 0, ZIP_OPSYS_DOS, entry.dosAttributes) == 0;
      if (ok && !password.empty() && name.back() != '/') {
        ok = zip_file_set_encryption(zip, idx, ZIP_EM_TRAD_PKWARE, password.c_str()) == 0;
      }
      if (!ok) throw ZipError(archive.string() + ": cannot describe " + name + ": " + archiveErrorText(zip));
    }
  }
};

// Only stores the path and password; no file is touched until close().
ZipArchiveWriter::ZipArchiveWriter(std::filesystem::path archive, std::string password)
    : state_(std::make_unique<State>()) {
  state_->archive = std::move(archive);
  state_->password = std::move(password);
}

ZipArchiveWriter::~ZipArchiveWriter() = default;

void ZipArchiveWriter::add(std::string_view name, std::vector<std::uint8_t> data, std::int64_t modified,
                           std::uint32_t dosAttributes) {
  // A file name must not end in "/", which marks a folder; folders go through addFolder.
  if (!isSafeEntryName(name) || name.back() == '/') {
    throw ZipError(state_->archive.string() + ": unsafe entry name \"" + std::string(name) + "\"");
  }
  // insert_or_assign replaces an earlier pending entry of the same name.
  state_->pending.insert_or_assign(std::string(name), State::Pending{std::move(data), modified, dosAttributes});
}

void ZipArchiveWriter::addFolder(std::string_view name, std::int64_t modified, std::uint32_t dosAttributes) {
  std::string folder(name);
  // Appends the marking slash when it is missing, so "docs" and "docs/" name the same folder; an
  // empty name becomes "/" and is rejected below.
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (!isSafeEntryName(folder)) {
    throw ZipError(state_->archive.string() + ": unsafe entry name \"" + folder + "\"");
  }
  // A folder carries no data, and the directory bit is always added to the caller's attributes.
  state_->pending.insert_or_assign(std::move(folder), State::Pending{{}, modified, dosAttributes | kDosDirectory});
}

void ZipArchiveWriter::close() {
  // With nothing pending, no temporary file is made and the archive, present or not, is left as it
  // is.
  if (state_->pending.empty()) return;
  const std::filesystem::path& archive = state_->archive;
  // libzip fills a private file beside the archive, which then takes the
  // archive's place once it is on the disk: the fix deletes what the
  // archive holds as soon as close() returns.
  std::filesystem::path temporary;
  zip_t* zip = nullptr;
  try {
    // The temporary file is created with owner-only mode. An existing archive is copied into it,
    // so libzip edits the copy and not the archive.
    temporary = platform::createTemporaryBeside(archive, 0600);
    std::error_code ec;
    const bool exists = std::filesystem::exists(archive, ec);
    if (exists) {
      std::filesystem::copy_file(archive, temporary, std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) throw ZipError("cannot copy " + archive.string() + ": " + ec.message());
    }
    int code = 0;
    // An existing copy is opened with consistency checks, so a damaged archive fails here;
    // otherwise an empty archive is created.
    zip = zip_open(temporary.c_str(), exists ? ZIP_CHECKCONS : ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (zip == nullptr) throw ZipError("cannot open " + archive.string() + ": " + openErrorText(code));
    state_->addTo(zip);
    // On success, zip_close writes the temporary file and frees the handle, so zip is nulled to
    // keep the catch below from discarding a freed handle. On failure the handle stays valid and
    // is discarded there.
    if (zip_close(zip) != 0) throw ZipError("cannot write " + archive.string() + ": " + archiveErrorText(zip));
    zip = nullptr;
    // Limits the written file to owner read and write before it replaces the archive.
    std::filesystem::permissions(temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 ec);
    if (ec) throw ZipError("cannot make " + archive.string() + " private: " + ec.message());
    // Moves the temporary file over the archive. A FileWriteError from this step becomes a
    // ZipError without the cleanup below.
    platform::commitDurably(temporary, archive);
  } catch (const platform::FileWriteError& e) {
    // The temporary file is gone already.
    throw ZipError(e.what());
  } catch (...) {
    // Any other failure discards the unwritten handle, removes the temporary file and rethrows, so
    // the archive keeps its old contents.
    if (zip != nullptr) zip_discard(zip);
    std::error_code ignored;
    if (!temporary.empty()) std::filesystem::remove(temporary, ignored);
    throw;
  }
  // Pending entries survive any throw, so close() may be called again; they are cleared only once
  // the archive has been replaced.
  state_->pending.clear();
}

struct ZipArchiveReader::State {
  std::filesystem::path archive;
  std::string password;
  // Open for the reader's whole life and discarded, not closed, since the reader never writes.
  zip_t* zip = nullptr;
  std::vector<ZipEntryInfo> entries;
  // indexes[i] is the libzip index of entries[i]; read() finds a name in entries and uses the same
  // position here.
  std::vector<zip_uint64_t> indexes;  // beside entries

  ~State() {
    if (zip != nullptr) zip_discard(zip);
  }
};

ZipArchiveReader::ZipArchiveReader(const std::filesystem::path& archive, std::string password)
    : state_(std::make_unique<State>()) {
  state_->archive = archive;
  state_->password = std::move(password);
  int code = 0;
  // Opened read-only with consistency checks. The whole entry list is read here, so read() needs
  // no stat call.
  state_->zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (state_->zip == nullptr) throw ZipError("cannot open " + archive.string() + ": " + openErrorText(code));
  const zip_int64_t count = zip_get_num_entries(state_->zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    if (zip_stat_index(state_->zip, index, 0, &stat) != 0) {
      throw ZipError(archive.string() + ": entry " + std::to_string(i) + ": " + archiveErrorText(state_->zip));
    }
    ZipEntryInfo info;
    info.name = stat.name;
    // Fields libzip did not mark valid are left at 0 or false instead of being read.
    info.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    info.modified = (stat.valid & ZIP_STAT_MTIME) ? static_cast<std::int64_t>(stat.mtime) : 0;
    info.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Attributes are kept only when the entry was made on a DOS, NTFS or VFAT host; entries from
    // other hosts keep dosAttributes at 0.
    if (zip_file_get_external_attributes(state_->zip, index, 0, &opsys, &attributes) == 0 &&
        (opsys == ZIP_OPSYS_DOS || opsys == ZIP_OPSYS_WINDOWS_NTFS || opsys == ZIP_OPSYS_VFAT)) {
      info.dosAttributes = attributes;
    }
    state_->entries.push_back(std::move(info));
    state_->indexes.push_back(index);
  }
}

ZipArchiveReader::~ZipArchiveReader() = default;

const std::vector<ZipEntryInfo>& ZipArchiveReader::entries() const { return state_->entries; }

std::vector<std::uint8_t> ZipArchiveReader::read(std::string_view name) const {
  const auto& entries = state_->entries;
  // Linear search by exact name; when two entries share a name, the first listed wins.
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const ZipEntryInfo& e) { return e.name == name; });
  const std::string where = state_->archive.string() + ": " + std::string(name);
  if (found == entries.end()) throw ZipError(where + ": no such entry");
  // Checked against the listed size before anything is allocated. Example: an entry listed at 2
  // GiB is refused, since the limit is 1 GiB.
  if (found->size > kMaxZipEntrySize) throw ZipError(where + ": entry too large");
  const zip_uint64_t index = state_->indexes[static_cast<std::size_t>(found - entries.begin())];
  // An empty password is passed as null, so no password is given for this entry.
  const char* password = state_->password.empty() ? nullptr : state_->password.c_str();
  zip_file_t* file = zip_fopen_index_encrypted(state_->zip, index, 0, password);
  if (file == nullptr) throw ZipError(where + ": " + archiveErrorText(state_->zip));
  std::vector<std::uint8_t> data(static_cast<std::size_t>(found->size));
  // One read of the listed size; it is skipped for an empty entry, leaving got at 0.
  zip_int64_t got = data.empty() ? 0 : zip_fread(file, data.data(), data.size());
  // One more read reaches the end of the entry, where the CRC is checked.
  std::uint8_t probe = 0;
  // Skipped when the first read already failed. A reply of 0 means the end was reached after the
  // CRC check, and a positive reply means the entry holds more than its listed size.
  const zip_int64_t extra = got < 0 ? 0 : zip_fread(file, &probe, 1);
  // The error text is taken before zip_fclose frees the file handle that holds it.
  std::string failure = (got < 0 || extra < 0) ? zip_file_strerror(file) : std::string();
  zip_fclose(file);
  if (!failure.empty()) throw ZipError(where + ": " + failure);
  // Example: a listed size of 100 passes with got 100 and extra 0, and throws with got 90 or extra
  // 1.
  if (static_cast<std::uint64_t>(got) != data.size() || extra != 0) throw ZipError(where + ": size does not match");
  return data;
}

}  // namespace kv::fix
