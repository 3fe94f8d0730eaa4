#include "scan/result_location.h"

#include <cstdint>

namespace kv::scan {
namespace {

constexpr std::string_view kActionDataRemove = "DataRemove";

std::string registryPath(const TMyScanResult& item) { return RootKeyName(item.FRootKey) + item.FKey + item.FValue; }

// The data a "DataRemove" value item takes out of the value.
std::string dataRemoveTail(const TMyScanResult& item) {
  if (item.InfoValue("Action") != kActionDataRemove) return {};
  return "=..." + item.InfoValue("RemoveData") + "...";
}

bool startsWithBracket(const std::string& text) { return !text.empty() && text.front() == '<'; }

std::string registryLocation(const TMyScanResult& item) {
  std::string text = registryPath(item);
  switch (item.FFixType) {
    case ftRegistryValue:
      text += dataRemoveTail(item);
      break;
    case ftRegistryRemove: {
      const std::string removeData = item.InfoValue("RemoveData");
      if (!startsWithBracket(removeData)) text += "\\..." + removeData + "...";
      break;
    }
    case ftRegistryChange: {
      const std::string verifyData = item.InfoValue("VerifyData");
      if (!startsWithBracket(verifyData)) text += " (is not) " + verifyData;
      break;
    }
    default:
      break;
  }
  if (item.InfoValue("AccessBits") == "64") text += " (64 bit)";
  return text;
}

}  // namespace

std::string RootKeyName(platform::RegRoot root) {
  const auto handle = static_cast<std::uint32_t>(root);
  if (handle >= static_cast<std::uint32_t>(platform::RegRoot::ClassesRoot) &&
      handle <= static_cast<std::uint32_t>(platform::RegRoot::DynData))
    return platform::rootLongName(root);
  return std::to_string(static_cast<std::int32_t>(handle));
}

std::string LocationText(const TMyScanResult& item) {
  const TTarvexFixType type = item.FFixType;
  if (isRegistryFixType(type)) return registryLocation(item);
  if (type == ftDirectory) return item.FPath;
  if (type == ftBackupFile || isFileLikeFixType(type)) return item.FPath + item.FFilename;
  if (type == ftRASEntry) return item.FValue;
  if (type == ftHostRedirect) return item.FKey + "=" + item.FValue;
  if (type == ftWinsock) return item.FKey;
  if (type == ftUninstaller) return item.FFilename;
  if (type >= ftCacheCookie && type <= ftCacheBookmark) return item.FValue;
  if (type >= ftTracksCookies && type <= ftTracksHistory) return item.FKey + " (" + item.FPath + ")";
  if (type >= ftIniChange && type <= ftIniRemove) return item.FFilename;
  return "Unknown?";
}

std::string ReportLocation(const TMyScanResult& item) {
  const TTarvexFixType type = item.FFixType;
  if (type == ftRegistryValue || type == ftRegistryKey) return registryPath(item) + dataRemoveTail(item);
  if (isRegistryFixType(type)) return registryPath(item);
  if (type == ftDirectory) return item.FPath;
  if (type == ftBackupFile || isFileLikeFixType(type)) return item.FPath + item.FFilename;
  if (type == ftHostRedirect) return item.FKey + "=" + item.FValue;
  if (type == ftUninstaller) return item.FFilename;
  return {};
}

}  // namespace kv::scan
