#include "platform/hosts_file.h"

#include <ctime>
#include <system_error>

#include "platform/error.h"
#include "platform/file_attributes.h"
#include "platform/local_time_text.h"
#include "platform/registry_error.h"
#include "platform/windows_target.h"

namespace kv::platform {
namespace {

constexpr std::string_view kTcpipParameters = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
// Longer expansions are not used, as a MAX_PATH buffer would not take them.
constexpr std::size_t kMaxExpandedPath = 260;

bool isFile(const platform::FileOps& files, const std::string& path) {
  if (path.empty()) return false;
  const auto info = files.info(path);
  return info && !info.value().isDirectory();
}

// Copies made within one second are told apart by a number up to this.
constexpr int kMaxBackupsPerSecond = 100;

// "hosts" or "hosts." gives "hosts.20240131-235959.backup", then
// "hosts.20240131-235959-2.backup" and on when that name is taken, so that
// no earlier copy is overwritten; empty when every name is taken.
std::string freeBackupName(const platform::FileOps& files, std::string fileName) {
  while (!fileName.empty() && fileName.back() == '.') fileName.pop_back();
  const std::string stamp = localTimeText(std::time(nullptr), "%Y%m%d-%H%M%S");
  for (int n = 1; n <= kMaxBackupsPerSecond; ++n) {
    const std::string name = fileName + "." + stamp + (n == 1 ? "" : "-" + std::to_string(n)) + ".backup";
    if (files.state(name) == platform::PathState::Missing) return name;
  }
  return {};
}

}  // namespace

std::string FindHostsFile(const platform::WindowsTarget& target) {
  const platform::FileOps files{target.drives()};
  std::optional<std::string> dataBasePath;
  try {
    dataBasePath = target.registry().stringValue(platform::RegRoot::LocalMachine, kTcpipParameters, "DataBasePath");
  } catch (const platform::RegistryError&) {
    dataBasePath.reset();
  }
  std::string candidate = dataBasePath ? *dataBasePath + "\\hosts" : std::string();
  if (!candidate.empty() && !isFile(files, candidate)) {
    std::string expanded = target.expand(candidate);
    if (expanded.size() <= kMaxExpandedPath) candidate = std::move(expanded);
  }
  if (isFile(files, candidate)) return candidate;
  const std::string systemHosts = target.systemRoot() + "\\System32\\drivers\\etc\\hosts";
  if (isFile(files, systemHosts)) return systemHosts;
  const std::string windowsHosts = target.systemRoot() + "\\hosts";
  if (isFile(files, windowsHosts)) return windowsHosts;
  // Every installation this program opens is of the NT family, which keeps
  // the file below drivers\etc.
  return dataBasePath ? candidate : systemHosts;
}

THostsFile::THostsFile(const platform::WindowsTarget& target)
    : files_(std::in_place, target.drives()), codePage_(target.ansiCodePage()) {
  Load(FindHostsFile(target));
}

THostsFile::THostsFile(const platform::DriveMap& drives, std::string_view fileName, unsigned codePage)
    : files_(std::in_place, drives), codePage_(codePage) {
  Load(fileName);
}

void THostsFile::Load(std::string_view path) {
  FFileName = std::string(path);
  if (!files_) throw PlatformError("Cannot read " + FFileName + ": no drives to read it from", FFileName);
  const auto bytes = files_->readFile(FFileName);
  if (!bytes && bytes.error().code != std::errc::no_such_file_or_directory)
    throw PlatformError(bytes.error().message(), FFileName);
  const std::vector<std::uint8_t> empty;
  const auto& content = bytes ? bytes.value() : empty;
  LoadText(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

void THostsFile::Reload() { Load(std::string(FFileName)); }

std::string THostsFile::Backup() const {
  if (!files_) return {};
  const std::string backup = freeBackupName(*files_, FFileName);
  if (backup.empty() || !files_->copyFile(FFileName, backup)) return {};
  return backup;
}

// Windows 2000 needed its DNS client service restarted around the write; an
// installation on disk runs no services, so there is nothing to restart.
void THostsFile::Save(bool readOnly, bool createBackup) {
  if (!files_) throw PlatformError("Cannot write the hosts file: the model has no file");
  if (createBackup) (void)Backup();
  // The new content replaces the old file only once it is written whole, so
  // a failed write leaves the file and its attributes as they were.
  if (const auto written = files_->replaceFile(FFileName, Text()); !written)
    throw PlatformError(written.error().message(), FFileName);
  if (const auto set = files_->setAttributes(FFileName, readOnly ? platform::FILE_ATTRIBUTE_READONLY : 0); !set)
    throw PlatformError(set.error().message(), FFileName);
}

}  // namespace kv::platform
