/*
 * Builds flat ZIP rule packages from one folder level, unpacks them entry by entry into a new
 * folder, and loads the unpacked rule and list files to see that they read. packRuleFolder writes
 * each regular file through ZipArchiveWriter, in sorted order and with its modification time.
 * unpackRulePackage opens with libzip's consistency check and refuses entries by name, link mode,
 * encryption, running size and repetition, then streams each accepted one to disk through
 * writeEntry. The updater then passes the unpacked folder to checkRuleFolder. Refusals go through
 * unsafe() as kUpdateUnsafeArchive, and local write failures become kUpdateInstallFailed.
 */
#include "update/rule_package.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "fix/zip_archive.h"
#include "rules/include_file.h"
#include "rules/list_file.h"
#include "update/update_error.h"

namespace kv::update {
namespace {

namespace fs = std::filesystem;

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using EntryFile = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

// The message starts with the given path; writeEntry passes the target file here, so its refusals
// name the file being written.
UpdateError unsafe(const fs::path& archive, const std::string& why) {
  return UpdateError(kUpdateUnsafeArchive, "rule package " + archive.string() + ": " + why);
}

// Lower-cased so "RULES.TVI" yields ".tvi", and a name without a dot yields an empty string that
// matches no kind; the lambda takes unsigned char because std::tolower is undefined for negative
// values.
std::string lowerExtension(const fs::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// An entry a Unix zip tool recorded as a link carries the link's mode.
bool isLink(zip_t* zip, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
  // Unix zip tools keep st_mode in the upper 16 bits of the external attributes, hence the shift;
  // entries recorded by other systems are never taken for links.
  return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

void writeEntry(zip_t* zip, zip_uint64_t index, const fs::path& target, std::uint64_t size) {
  EntryFile in(zip_fopen_index(zip, index, 0), zip_fclose);
  if (!in) throw unsafe(target, "cannot read its entry");
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) throw UpdateError(kUpdateInstallFailed, "cannot write " + target.string());
  std::vector<char> buffer(1 << 16);
  std::uint64_t total = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(in.get(), buffer.data(), buffer.size());
    if (got < 0) throw unsafe(target, "damaged entry");
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    // The declared size bounds each write before it happens: with size 100 and a first chunk of
    // 65536 bytes this throws and nothing of that chunk reaches the disk.
    if (total > size) throw unsafe(target, "entry longer than it says");
    out.write(buffer.data(), got);
  }
  // Closing flushes; checking the stream afterwards catches a flush that failed, such as on a full
  // disk.
  out.close();
  if (!out) throw UpdateError(kUpdateInstallFailed, "cannot write " + target.string());
}

}  // namespace

void packRuleFolder(const fs::path& folder, const fs::path& archive) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // Sorting makes the entry order independent of directory iteration, so the same folder always
  // gives the same order.
  std::sort(files.begin(), files.end());
  if (files.empty()) throw std::runtime_error(folder.string() + " holds no files");
  fix::ZipArchiveWriter writer(archive, "");
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    const auto modified = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(fs::last_write_time(file)).time_since_epoch());
    // Only the file name is stored, keeping the archive flat as unpackRulePackage requires.
    writer.add(file.filename().string(), std::move(bytes), modified.count());
  }
  writer.close();
}

void unpackRulePackage(const fs::path& archive, const fs::path& folder) {
  int error = 0;
  Archive zip(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error), zip_discard);
  if (!zip) throw unsafe(archive, "not a ZIP archive");
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  if (count <= 0) throw unsafe(archive, "no entries");
  if (static_cast<std::uint64_t>(count) > kMaxPackageEntries) throw unsafe(archive, "too many entries");
  std::error_code ec;
  // create_directory returns false for an existing folder, so even an empty existing folder is
  // refused; its parent must already exist.
  if (!fs::create_directory(folder, ec)) throw UpdateError(kUpdateInstallFailed, "cannot create " + folder.string());
  std::uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t stat;
    if (zip_stat_index(zip.get(), i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
      throw unsafe(archive, "unreadable entry " + std::to_string(i));
    const std::string name = stat.name;
    // Refusing '/' also refuses folder entries such as "x/" and nested paths, so every file lands
    // directly in the folder.
    if (!fix::isSafeEntryName(name) || name.find('/') != std::string::npos)
      throw unsafe(archive, "refused entry name \"" + name + "\"");
    if (isLink(zip.get(), i)) throw unsafe(archive, "refused link \"" + name + "\"");
    if (stat.encryption_method != ZIP_EM_NONE) throw unsafe(archive, "encrypted entry \"" + name + "\"");
    total += stat.size;
    // Checked before writing, and writeEntry holds each entry to its declared size, so the bytes
    // written stay within kMaxUnpackedSize.
    if (total > kMaxUnpackedSize) throw unsafe(archive, "larger than " + std::to_string(kMaxUnpackedSize) + " bytes");
    const fs::path target = folder / name;
    // A second entry of a name already written is refused rather than overwriting the first. On a
    // throw, the folder and files written so far are left for the caller to remove.
    if (fs::exists(fs::symlink_status(target, ec))) throw unsafe(archive, "entry \"" + name + "\" twice");
    writeEntry(zip.get(), i, target, stat.size);
  }
}

void checkRuleFolder(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  bool anyRules = false;
  for (const fs::path& file : files) {
    const std::string extension = lowerExtension(file);
    if (extension == ".tvi" || extension == ".uti") {
      try {
        // The lines read are discarded: loading is the check, and any exception becomes
        // kUpdateBadRules with its own message, for the first failing file in sorted order.
        rules::readRuleFileLines(file);
      } catch (const std::exception& e) {
        throw UpdateError(kUpdateBadRules, e.what());
      }
      anyRules = true;
    } else if (extension == ".tvs") {
      std::vector<std::string> lines;
      try {
        rules::ReadListFile(file, lines);
      } catch (const std::exception& e) {
        throw UpdateError(kUpdateBadRules, e.what());
      }
    }
  }
  // A folder with only list files or other files is refused here.
  if (!anyRules) throw UpdateError(kUpdateBadRules, "the rule package holds no rule file");
}

}  // namespace kv::update
