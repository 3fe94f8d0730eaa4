/*
 * Builds the host paths the program relies on: its own folder, the XDG config and data homes with
 * $HOME, or /root when that is unset or empty, as fallback, and the data folder and a time-stamped
 * hive-copies folder below it. Each function only builds a path; none creates a folder.
 */
#include "platform/host_folders.h"

#include <cstdlib>
#include <ctime>

#include "platform/local_time_text.h"

namespace kv::platform {
namespace fs = std::filesystem;

namespace {
constexpr const char* kDataFolderName = "Tarvex - Kolvane";
}

fs::path programFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable /proc/self/exe link, the working directory stands in.
  return ec ? fs::current_path() : exe.parent_path();
}

fs::path xdgConfigHome() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/root") / ".config";
}

fs::path xdgDataHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/root") / ".local" / "share";
}

fs::path defaultDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Root without a home keeps its data where services keep theirs.
  if ((!xdg || !*xdg) && (!home || !*home)) return fs::path("/var/lib") / kDataFolderName;
  return xdgDataHome() / kDataFolderName;
}

fs::path hiveCopiesFolder(const fs::path& dataFolder) {
  return dataFolder / "Hive copies" / localTimeText(std::time(nullptr), "%Y%m%d-%H%M%S");
}

}  // namespace kv::platform
