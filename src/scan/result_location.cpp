/*
 * Builds the one-line location of a result item from its fix type's row. Registry items combine
 * the root name, key and value, with tails taken from the item's extra information. Other types
 * use their path, file, key or value fields. LocationText gives the full form, and ReportLocation
 * gives the shorter form the reports use, or nothing when the row says the type reports no
 * location.
 */
#include "scan/result_location.h"

#include <cstdint>

namespace kv::scan {
namespace {

constexpr std::string_view kActionDataRemove = "DataRemove";

std::string registryPath(const TMyScanResult& item) { return RootKeyName(item.FRootKey) + item.FKey + item.FValue; }

// The data a "DataRemove" value item takes out of the value.
std::string dataRemoveTail(const TMyScanResult& item) {
  // Only items whose Action is DataRemove get a tail: RemoveData "abc" gives "=...abc...".
  if (item.InfoValue("Action") != kActionDataRemove) return {};
  return "=..." + item.InfoValue("RemoveData") + "...";
}

bool startsWithBracket(const std::string& text) { return !text.empty() && text.front() == '<'; }

std::string registryLocation(const TMyScanResult& item, LocationForm form) {
  std::string text = registryPath(item);
  if (form == LocationForm::RegistryValue) text += dataRemoveTail(item);
  if (form == LocationForm::RegistryRemove) {
    const std::string removeData = item.InfoValue("RemoveData");
    // Removal data beginning with '<' adds no tail.
    if (!startsWithBracket(removeData)) text += "\\..." + removeData + "...";
  }
  if (form == LocationForm::RegistryChange) {
    const std::string verifyData = item.InfoValue("VerifyData");
    if (!startsWithBracket(verifyData)) text += " (is not) " + verifyData;
  }
  // The registry recipe sets AccessBits to "64" or "32", and only "64" adds the mark.
  if (item.InfoValue("AccessBits") == "64") text += " (64 bit)";
  return text;
}

}  // namespace

std::string RootKeyName(platform::RegRoot root) {
  // Handles inside the predefined root range get their long name. Any other handle is printed as a
  // signed number, so a handle with the high bit set shows as negative.
  const auto handle = static_cast<std::uint32_t>(root);
  if (handle >= static_cast<std::uint32_t>(platform::RegRoot::ClassesRoot) &&
      handle <= static_cast<std::uint32_t>(platform::RegRoot::DynData))
    return platform::rootLongName(root);
  return std::to_string(static_cast<std::int32_t>(handle));
}

std::string LocationText(const TMyScanResult& item) {
  const LocationForm form = fixTypeRow(item.FFixType).location;
  switch (form) {
    case LocationForm::None: return "Unknown?";
    case LocationForm::RegistryValue:
    case LocationForm::RegistryKey:
    case LocationForm::RegistryChange:
    case LocationForm::RegistryRemove: return registryLocation(item, form);
    case LocationForm::Folder: return item.FPath;
    case LocationForm::File: return item.FPath + item.FFilename;
    case LocationForm::Value: return item.FValue;
    case LocationForm::HostEntry: return item.FKey + "=" + item.FValue;
    case LocationForm::Key: return item.FKey;
    case LocationForm::FileName: return item.FFilename;
    case LocationForm::KeyInFolder: return item.FKey + " (" + item.FPath + ")";
  }
  return "Unknown?";
}

std::string ReportLocation(const TMyScanResult& item) {
  const FixTypeRow& row = fixTypeRow(item.FFixType);
  if (!row.reportsLocation) return {};
  // Value and key forms keep the data removal tail, while the other registry forms get the bare
  // path.
  if (row.location == LocationForm::RegistryValue || row.location == LocationForm::RegistryKey)
    return registryPath(item) + dataRemoveTail(item);
  if (isRegistryFixType(item.FFixType)) return registryPath(item);
  return LocationText(item);
}

}  // namespace kv::scan
