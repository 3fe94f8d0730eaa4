/*
 * Chooses and prepares the program's data folder on a POSIX host. chooseDataFolder takes --data
 * first, then Portable.ini's DataPath, then the first default that preparePrivateFolder accepts,
 * and otherwise the program folder. A folder named explicitly throws when it fails, while a
 * failing default is only skipped. preparePrivateFolder builds the path with mode 0700, tightens
 * the mode of a folder this account owns, and proves that Statistics.ini can be opened for
 * writing.
 */
#include "core/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/fixed_ini_files.h"
#include "platform/host_folders.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

constexpr const char* kDataFolderName = "Tarvex - Kolvane";
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

[[noreturn]] void fail(const fs::path& folder, const std::string& what, int error) {
  throw DataFolderError("data folder " + folder.string() + ": " + what + ": " + std::strerror(error));
}

void makeFolders(const fs::path& folder) {
  fs::path built;
  for (const fs::path& part : folder) {
    built /= part;
    // Each prefix of the path is made in turn, from the top down; EEXIST is accepted, so existing
    // parents keep their own modes.
    if (::mkdir(built.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) fail(folder, "cannot create " + built.string(), errno);
  }
}

// "LogFilesPortable" is read as an INI boolean: a number, zero for false;
// anything else keeps the default, true.
bool portableLogs(const config::PortableSettings& portable) {
  const std::string& value = portable.logFilesPortable;
  char* end = nullptr;
  // For example, "0" gives false; "1" gives true; "yes", "12abc" and "" are not whole numbers and
  // keep true.
  const long number = std::strtol(value.c_str(), &end, 10);
  const bool isNumber = !value.empty() && end && *end == '\0';
  return !isNumber || number != 0;
}

bool usable(const fs::path& folder) {
  try {
    preparePrivateFolder(folder);
    return true;
  } catch (const DataFolderError&) {
    return false;
  }
}

}  // namespace

void preparePrivateFolder(const fs::path& folder) {
  makeFolders(folder);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) fail(folder, "cannot read its state", errno);
  if (!S_ISDIR(info.st_mode)) fail(folder, "not a folder", ENOTDIR);
  // Only a folder this account owns is tightened; one owned by another account keeps its mode,
  // because chmod needs ownership.
  if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0 && ::chmod(folder.c_str(), kPrivateFolderMode) != 0)
    fail(folder, "cannot make it private", errno);
  const fs::path statistics = folder / kStatisticsFile;
  // O_NOFOLLOW makes the open fail when Statistics.ini is a symbolic link; O_CREAT creates the
  // file with mode 0600 when it is missing.
  const int fd = ::open(statistics.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
  if (fd < 0) fail(folder, "cannot open " + statistics.filename().string() + " for writing", errno);
  ::close(fd);
}

bool createPrivateFolder(const fs::path& folder) {
  return ::mkdir(folder.c_str(), kPrivateFolderMode) == 0 || errno == EEXIST;
}

std::vector<fs::path> defaultDataCandidates() {
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  std::vector<fs::path> candidates{platform::defaultDataFolder()};
  // The temporary candidate carries the effective user id, for example "Tarvex - Kolvane-1000", so
  // accounts that share the temporary folder get separate folders.
  if (!ec) candidates.push_back(temp / (std::string(kDataFolderName) + "-" + std::to_string(::geteuid())));
  return candidates;
}

DataFolders chooseDataFolder(const fs::path& programFolder, const std::optional<fs::path>& dataOption,
                             const std::vector<fs::path>& defaults) {
  const config::PortableSettings portable = config::readPortableSettings(programFolder);
  DataFolders folders;
  folders.portable = portable.present;
  if (dataOption) {
    folders.data = fs::absolute(*dataOption);
    preparePrivateFolder(folders.data);
  } else if (portable.present && !portable.dataPath.empty()) {
    folders.data = programFolder / portable.dataPath;
    preparePrivateFolder(folders.data);
  } else {
    // The program folder is the last resort, and it is taken without preparePrivateFolder when no
    // default is usable.
    folders.data = programFolder;
    for (const fs::path& candidate : defaults) {
      if (usable(candidate)) {
        folders.data = candidate;
        break;
      }
    }
  }
  // Logs go to the program folder only for a portable installation whose LogFilesPortable is not
  // zero.
  folders.logs = portable.present && portableLogs(portable) ? programFolder : folders.data;
  return folders;
}

}  // namespace kv::core
