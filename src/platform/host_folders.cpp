#include "platform/host_folders.h"

#include <cstdlib>
#include <ctime>

namespace kv::platform {
namespace fs = std::filesystem;

namespace {
constexpr const char* kDataFolderName = "Tarvex - Kolvane";
}

fs::path programFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

fs::path defaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / kDataFolderName;
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / kDataFolderName;
  return fs::path("/var/lib") / kDataFolderName;
}

fs::path hiveCopiesFolder(const fs::path& dataFolder) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return dataFolder / "Hive copies" / stamp;
}

}  // namespace kv::platform
