/*
 * A fixed table of 47 built-in rule kinds, each with the fewest fields a rule needs and whether it
 * is evaluated later; findBuiltInKind looks a name up by linear search.
 */
#include "rules/builtin_kinds.h"

#include <algorithm>
#include <array>

namespace kv::rules {
namespace {

// Names for the deferred flag, so each row reads as when it is evaluated.
constexpr bool kDeferred = true;
constexpr bool kNow = false;

// Five rows are deferred: CLSID, Interface, Typelib, DownloadFile and DownloadDir.
constexpr std::array<BuiltInKind, 47> kBuiltInKinds = {{
    {"NoOp", 1, kNow},
    {"SharedDLL", 1, kNow},
    {"DesktopIcon", 2, kNow},
    {"StartmenuItem", 2, kNow},
    {"QuickLaunchIcon", 2, kNow},
    {"DesktopIconByLink", 2, kNow},
    {"StartmenuItemByLink", 2, kNow},
    {"QuickLaunchIconByLink", 2, kNow},
    {"CodeStoreDB", 1, kNow},
    {"AppID", 2, kNow},
    {"CLSID", 1, kDeferred},
    {"Interface", 2, kDeferred},
    {"Typelib", 1, kDeferred},
    {"RegyKey", 4, kNow},
    {"RegyValue", 4, kNow},
    {"RegyChange", 4, kNow},
    {"RegyFix", 4, kNow},
    {"RegyRemove", 3, kNow},
    {"IniValueDelete", 5, kNow},
    {"IniValueChange", 6, kNow},
    {"IniValueRemove", 6, kNow},
    {"PersonalGroup", 2, kNow},
    {"DownloadFile", 1, kDeferred},
    {"DownloadDir", 2, kDeferred},
    {"ModuleUsage", 1, kNow},
    {"MoveFile", 2, kNow},
    {"NTFile", 2, kNow},
    {"File", 2, kNow},
    {"StripADS", 5, kNow},
    {"Directory", 2, kNow},
    {"TempDir", 1, kNow},
    {"TempFile", 1, kNow},
    {"RootClass", 1, kNow},
    {"BrowserHelper", 1, kNow},
    {"BrowserHelperEx", 2, kNow},
    {"ProtocolFilter", 2, kNow},
    {"IELinks", 1, kNow},
    {"IEExtension", 1, kNow},
    {"UninstallByKey", 2, kNow},
    {"UninstallByName", 2, kNow},
    {"AutoRun", 2, kNow},
    {"AutoRunByValue", 2, kNow},
    {"AutoRunByFilename", 2, kNow},
    {"AutoStart", 2, kNow},
    {"Winsock", 2, kNow},
    {"HostRedirect", 1, kNow},
    {"MRUList", 3, kNow},
}};

}  // namespace

// Matching is exact and case-sensitive; nullptr for an unknown name, otherwise a pointer into the
// static table that stays valid for the program's run.
const BuiltInKind* findBuiltInKind(std::string_view name) {
  const auto found = std::find_if(kBuiltInKinds.begin(), kBuiltInKinds.end(),
                                  [name](const BuiltInKind& kind) { return kind.name == name; });
  return found == kBuiltInKinds.end() ? nullptr : &*found;
}

}  // namespace kv::rules
