// How a hit becomes a result item: one recipe per kind of thing found
// (registry entry, file, INI entry, host redirection, network provider,
// status message). Each recipe adds the item to the scan's results list and
// offers it; a refused item is gone again when the recipe returns.
#pragma once

#include <string>
#include <string_view>

#include "platform/reg_types.h"
#include "rules/name_value_list.h"
#include "scan/fix_types.h"
#include "scan/scan_context.h"

namespace kv::scan {

// Where a result comes from; stamped on every item.
struct ResultSource {
  std::string fileset;  // the rule file's name without folder and extension
  std::string ruleId;
  std::string product;
};

// The rule file's name without folder and extension.
std::string filesetName(std::string_view ruleFile);

// Results of usage tracks and of "Log" show no count.
inline constexpr std::string_view kLogProduct = "Log";

struct RegistryResultFields {
  std::string_view usageTag;
  platform::RegRoot root{};
  std::string_view keyPath;    // a backslash is put after it when missing
  std::string_view valueName;  // value or subkey name
  bool view64 = false;
  TTarvexFixType fixType = ftRegistryValue;
  TTarvexMainType mainType = mtTarvex;
  std::string_view countText;
  bool checkable = true;
  // The rule's extra information; null for hits reported by result lines.
  const rules::NameValueList* extraInfo = nullptr;
};

struct FileResultFields {
  std::string_view usageTag;
  std::string_view path;
  std::string_view fileName;
  std::string_view value;
  TTarvexFixType fixType = ftFile;
  TTarvexMainType mainType = mtTarvex;
  std::string_view countText;
  bool checkable = true;
};

// Each returns true when the scan accepted the item.
bool addRegistryResult(ScanContext& scan, const ResultSource& source, const RegistryResultFields& fields);
bool addFileResult(ScanContext& scan, const ResultSource& source, const FileResultFields& fields);
// The fix type of an INI item and the extra information its fix works with
// ("NewData", "ActualData" or "RemoveData").
struct IniFixKind {
  TTarvexFixType fixType;
  std::string_view tagInfo;
};
// Everything but the kind and the main type comes from the extra information:
// "Product", "Description", "Filename", "Section", "Value" and "Action".
bool addIniResult(ScanContext& scan, const ResultSource& source, const rules::NameValueList& extraInfo,
                  IniFixKind kind, TTarvexMainType mainType);
bool addHostsResult(ScanContext& scan, const ResultSource& source, std::string_view hostsFile, std::string_view host,
                    std::string_view address);
bool addWinsockResult(ScanContext& scan, const ResultSource& source, std::string_view provider,
                      std::string_view fileName, bool anywhere);
// Titled by `title` in place of the product; never checkable.
bool addStatusResult(ScanContext& scan, const ResultSource& source, std::string_view title, std::string_view text,
                     TMyScanResultStatus severity);

}  // namespace kv::scan
