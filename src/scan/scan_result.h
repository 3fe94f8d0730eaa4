// One result item of a scan: a registry entry, file, folder, host
// redirection, network provider, browser trace or status message that was
// found, with what the fix needs to remove it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reg_types.h"
#include "rules/name_value_list.h"
#include "scan/fix_types.h"

namespace kv::scan {

// An item not shown in the results tree.
inline constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);

class TMyScanResult {
 public:
  bool checkable = false;
  bool FChecked = false;
  std::string FCount;  // " (" + count + ")" or empty
  TMyScanResultStatus FStatus = srsNone;
  std::string FFilename;
  std::string FFileset;  // rule file name without folder and extension
  TTarvexFixType FFixType = ftUnknown;
  std::string FFullKey;  // identity: equal ignoring case with equal fix type is a duplicate
  std::vector<std::string> FInfos;  // "name=value" lines
  std::string FKey;
  TTarvexMainType FMainType = mtUnknown;
  std::string param;
  std::string FPath;  // folder with trailing backslash; a directory item's folder itself
  std::string FProduct;
  platform::RegRoot FRootKey{};
  std::string FRuleIDText;
  std::uint8_t shortFixType = 0;
  std::string FTagString;
  std::string FUsage;
  std::string FValue;
  // The item's node in the results tree; Assign leaves it alone.
  std::size_t node = kNoNode;

  // Copies every stored property, the info lines included, but not the node.
  void Assign(const TMyScanResult& source);
  // FullKey, or the class name when it is empty.
  std::string DisplayName() const;

  // The value of the first info line of that name (ignoring case); empty
  // when there is none.
  std::string InfoValue(std::string_view name) const;
  // Replaces the first line of that name, or appends one.
  void SetInfoValue(std::string_view name, std::string_view value);
  // Takes a rule's extra information list as the info lines.
  void SetInfos(const rules::NameValueList& list);
  // The info lines as one comma text.
  std::string InfoText() const;

  // 1 to 10, from the rule file's name (a category such as "Spyware" or
  // "Trojans"), else from the fix type.
  int ThreatLevel() const;
  // Whether fixing needs rights over the machine's part of the target:
  // registry items under HKEY_LOCAL_MACHINE, files and INI files below a
  // Windows folder, RAS entries to uninstallers always. `windowsFolders` are
  // the expansions of "<$WINDIR>\".
  bool NeedsAdminRightsToFix(std::span<const std::string> windowsFolders) const;
};

}  // namespace kv::scan
