/*
 * Recognises registry hive files and their logs by path. Each known hive name is tried bare and
 * with each log suffix, compared without case, and the machine hives count only inside a
 * System32\config folder.
 */
#include "platform/hive_names.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/text_codec.h"

namespace kv::platform {
namespace {

constexpr std::array<std::string_view, 5> kMachineHives = {"SOFTWARE", "SYSTEM", "SAM", "SECURITY", "DEFAULT"};
constexpr std::array<std::string_view, 2> kProfileHives = {"NTUSER.DAT", "UsrClass.dat"};
// The empty suffix matches the hive file itself.
constexpr std::array<std::string_view, 4> kLogSuffixes = {"", ".LOG", ".LOG1", ".LOG2"};

// `name` is one of `hives`, as it is or with a log's suffix.
template <std::size_t N>
bool isHiveName(std::string_view name, const std::array<std::string_view, N>& hives) {
  return std::any_of(hives.begin(), hives.end(), [&](std::string_view hive) {
    return std::any_of(kLogSuffixes.begin(), kLogSuffixes.end(),
                       [&](std::string_view suffix) { return equalsNoCase(name, std::string(hive) + std::string(suffix)); });
  });
}

bool inConfigFolder(const std::vector<std::string>& names) {
  const std::size_t n = names.size();
  // This needs the file and two parent folders: "Windows\System32\config\SAM.LOG1" qualifies, and
  // "config\SAM" alone does not.
  return n >= 3 && equalsNoCase(names[n - 3], "System32") && equalsNoCase(names[n - 2], "config");
}

}  // namespace

bool isHiveFilePath(const WinPath& path) {
  const std::vector<std::string>& names = path.names();
  if (names.empty()) return false;
  const std::string& name = names.back();
  // Profile hives match anywhere: "D:\backup\NTUSER.DAT" counts as a hive path, while
  // "D:\backup\SYSTEM" does not.
  return isHiveName(name, kProfileHives) || (inConfigFolder(names) && isHiveName(name, kMachineHives));
}

}  // namespace kv::platform
