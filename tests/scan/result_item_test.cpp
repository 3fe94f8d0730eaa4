// Result items: fix-type names, result-line names, location texts, the
// computed properties and copying.
#include <gtest/gtest.h>

#include "config/messages.h"
#include "scan/fix_types.h"
#include "scan/result_location.h"
#include "scan/scan_result.h"

namespace kv::scan {
namespace {

using platform::RegRoot;

// Each fix type's name comes from a message text where one exists, else from a built-in text.
TEST(FixTypeName, MessageTextElseBuiltInText) {
  EXPECT_EQ(FixTypeName(ftRegistryValue), "Registry value");
  EXPECT_EQ(FixTypeName(ftWinsock), "Winsock");
  EXPECT_EQ(FixTypeName(ftTracksCookies), "Browser: Cookie");
  EXPECT_EQ(FixTypeName(ftIniRemove), "INI Remove");
  // Types without a message key.
  EXPECT_EQ(FixTypeName(ftUnknown), "Unknown");
  EXPECT_EQ(FixTypeName(ftStatus), "Status");
  EXPECT_EQ(FixTypeName(ftRegistryRemove), "Registry Remove");
  // A value past the last fix type also reads Unknown.
  EXPECT_EQ(FixTypeName(static_cast<TTarvexFixType>(200)), "Unknown");

  // Message translations are global. A nonempty one replaces the name; an empty one falls back to
  // the built-in text.
  config::setMessageTranslation({{"ResultsFile", "Datei"}, {"ResultsHost", ""}});
  EXPECT_EQ(FixTypeName(ftFile), "Datei");
  EXPECT_EQ(FixTypeName(ftHostRedirect), "Redirected host");
  // Clearing the translations restores the defaults for the tests that follow.
  config::setMessageTranslation({});
}

TEST(ResultLineNames, ReadBackExactlyAndOnlyForTheirTypes) {
  // Walks every fix type. Only those from ftStatus to ftMoveFile have a result-line name, and each
  // name reads back to its own type.
  for (int value = 0; value < kFixTypeCount; ++value) {
    const auto type = static_cast<TTarvexFixType>(value);
    const std::string_view name = fixTypeLineName(type);
    EXPECT_EQ(!name.empty(), type >= ftStatus && type <= ftMoveFile) << value;
    if (!name.empty()) {
      EXPECT_EQ(fixTypeFromLineName(name), type) << name;
    }
  }
  EXPECT_EQ(fixTypeLineName(ftRegistryValue), "RegyValue");
  EXPECT_EQ(fixTypeLineName(ftChangeFile), "ChangeFile");
  EXPECT_EQ(mainTypeFromLineName("Tarvex"), mtTarvex);
  EXPECT_EQ(mainTypeFromLineName("UsageTracking"), mtUsageTracking);
  EXPECT_EQ(mainTypeFromLineName("SystemInternals"), mtSystemInternals);
  EXPECT_EQ(mainTypeLineName(mtUsageTracking), "UsageTracking");
  // The status main type has no line name.
  EXPECT_EQ(mainTypeLineName(mtStatus), "");
  // Lookups are exact, so a name in the wrong case, or an empty one, gives no type.
  EXPECT_FALSE(fixTypeFromLineName("regyvalue"));
  EXPECT_FALSE(fixTypeFromLineName(""));
  EXPECT_FALSE(mainTypeFromLineName("tarvex"));
}

// C++20 designated initializers must follow member declaration order, so these fields keep
// TMyScanResult's order; members left out take their defaults.
TMyScanResult registryItem(TTarvexFixType type, std::vector<std::string> infos, RegRoot root = RegRoot::LocalMachine) {
  return {.FFixType = type, .FInfos = std::move(infos), .FKey = "\\SOFTWARE\\Evil\\", .FRootKey = root,
          .FValue = "Run"};
}

// LocationText adds tails that only the tree shows: the 64-bit view, a change's expected data, or
// removed data inside a key. ReportLocation drops these tails and is empty for winsock, RAS,
// cookie, track, INI and status items. The =...data... tail of a data removal stays in both.
TEST(LocationText, ByFixTypeWithTheTailsOnlyTheTreeShows) {
  struct Case {
    const char* what;
    TMyScanResult item;
    std::string location;
    std::string reportLocation;
  };
  const std::string base = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil\\Run";
  // A root that is not a known hive prints as its value read as a signed 32-bit number: 0x12345678
  // gives 305419896 and 0x90000000 gives -1879048192. A directory shows its path only, and a
  // VerifyData starting with <wc> adds no tail.
  const std::vector<Case> cases = {
      {"value", registryItem(ftRegistryValue, {"Action=ValueDelete"}), base, base},
      {"data removal", registryItem(ftRegistryValue, {"Action=DataRemove", "RemoveData=bad.exe"}),
       base + "=...bad.exe...", base + "=...bad.exe..."},
      {"key in the 64-bit view", registryItem(ftRegistryKey, {"AccessBits=64"}), base + " (64 bit)", base},
      {"change", registryItem(ftRegistryChange, {"VerifyData=about:blank", "AccessBits=32"}),
       base + " (is not) about:blank", base},
      {"change against a pattern", registryItem(ftRegistryChange, {"VerifyData=<wc>*blank"}), base, base},
      {"remove", registryItem(ftRegistryRemove, {"RemoveData=x.dll"}), base + "\\...x.dll...", base},
      {"other root", registryItem(ftRegistryKey, {}, static_cast<RegRoot>(0x12345678u)), "305419896\\SOFTWARE\\Evil\\Run",
       "305419896\\SOFTWARE\\Evil\\Run"},
      {"root with the high bit", registryItem(ftRegistryKey, {}, static_cast<RegRoot>(0x90000000u)),
       "-1879048192\\SOFTWARE\\Evil\\Run", "-1879048192\\SOFTWARE\\Evil\\Run"},
      {"file", {.FFilename = "evil.exe", .FFixType = ftFile, .FPath = "C:\\WINDOWS\\"}, "C:\\WINDOWS\\evil.exe",
       "C:\\WINDOWS\\evil.exe"},
      {"backup file", {.FFilename = "hosts", .FFixType = ftBackupFile, .FPath = "C:\\etc\\"}, "C:\\etc\\hosts",
       "C:\\etc\\hosts"},
      {"directory", {.FFilename = "x", .FFixType = ftDirectory, .FPath = "C:\\Evil\\"}, "C:\\Evil\\", "C:\\Evil\\"},
      {"host", {.FFixType = ftHostRedirect, .FKey = "bank.com", .FValue = "6.6.6.6"}, "bank.com=6.6.6.6",
       "bank.com=6.6.6.6"},
      {"winsock", {.FFilename = "lsp.dll", .FFixType = ftWinsock, .FKey = "Evil LSP"}, "Evil LSP", ""},
      {"RAS entry", {.FFixType = ftRASEntry, .FValue = "Dialer"}, "Dialer", ""},
      {"uninstaller", {.FFilename = "C:\\u.exe", .FFixType = ftUninstaller}, "C:\\u.exe", "C:\\u.exe"},
      {"cookie", {.FFixType = ftCacheCookie, .FValue = "jane@ads.com"}, "jane@ads.com", ""},
      {"track", {.FFixType = ftTracksHistory, .FKey = "History", .FPath = "C:\\h\\"}, "History (C:\\h\\)", ""},
      {"INI", {.FFilename = "C:\\WINDOWS\\win.ini", .FFixType = ftIniDelete}, "C:\\WINDOWS\\win.ini", ""},
      {"status", {.FFixType = ftStatus, .FProduct = "Title"}, "Unknown?", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocationText(c.item), c.location) << c.what;
    EXPECT_EQ(ReportLocation(c.item), c.reportLocation) << c.what;
  }
}

// A known fileset picks the level, as Spyware gives 9 and TROJANS2 gives 10. Tracks is split by
// fix type: bookmarks 2, caches 1. Revision gives the same 5 as an empty fileset for a file.
TEST(ScanResult, ThreatLevelFromTheRuleFileElseTheFixType) {
  struct Case {
    std::string fileset;
    TTarvexFixType type;
    int level;
  };
  const std::vector<Case> cases = {
      {"Spyware", ftRegistryKey, 9},  {"TROJANS2", ftFile, 10},    {"Adware", ftCacheCookie, 3},
      {"LSP", ftWinsock, 10},         {"pups", ftFile, 2},         {"Tracks", ftCacheBookmark, 2},
      {"Tracks", ftTracksCache, 1},   {"Tracks", ftCacheCache, 1}, {"", ftFile, 5},
      {"Heavyduty", ftDirectory, 10}, {"Revision", ftFile, 5},
  };
  for (const auto& c : cases) {
    const TMyScanResult item{.FFileset = c.fileset, .FFixType = c.type};
    EXPECT_EQ(item.ThreatLevel(), c.level) << c.fileset << " " << int(c.type);
  }
}

// A fix needs admin rights for machine keys, and for files, folders and INI files inside one of
// the given Windows folders. Hosts and uninstallers always need them; cookies never do, even
// inside Windows.
TEST(ScanResult, AdminRightsForMachineKeysWindowsFilesAndSystemEntries) {
  const std::vector<std::string> windows = {"C:\\WINDOWS\\", "D:\\WINNT"};
  struct Case {
    const char* what;
    TMyScanResult item;
    bool needs;
  };
  const std::vector<Case> cases = {
      {"machine key", registryItem(ftRegistryValue, {}), true},
      {"user key", registryItem(ftRegistryKey, {}, RegRoot::Users), false},
      {"file in Windows", {.FFixType = ftFile, .FPath = "c:\\windows\\system32\\"}, true},
      {"folder in another Windows", {.FFixType = ftDirectory, .FPath = "D:\\WinNT\\Evil\\"}, true},
      {"folder beside Windows", {.FFixType = ftDirectory, .FPath = "C:\\WINDOWSX\\"}, false},
      {"file elsewhere", {.FFixType = ftMoveFile, .FPath = "C:\\Users\\Jane\\"}, false},
      {"INI in Windows", {.FFilename = "C:\\WINDOWS\\win.ini", .FFixType = ftIniChange}, true},
      {"INI elsewhere", {.FFilename = "C:\\Program Files\\x.ini", .FFixType = ftIniChange}, false},
      {"host", {.FFixType = ftHostRedirect}, true},
      {"uninstaller", {.FFixType = ftUninstaller}, true},
      {"cookie", {.FFixType = ftCacheCookie, .FPath = "C:\\WINDOWS\\"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.item.NeedsAdminRightsToFix(windows), c.needs) << c.what;
}

// SetInfoValue finds a name regardless of case. A match is replaced in place and takes the new
// spelling; a new name is appended.
TEST(ScanResult, InfosAssignAndDisplayName) {
  TMyScanResult item;
  item.SetInfos({{"Product", "Evil"}, {"Action", "ValueDelete"}});
  item.SetInfoValue("accessbits", "64");
  item.SetInfoValue("ACTION", "DataRemove");
  item.SetInfoValue("RemoveData", "a, \"b\"");
  // A replaced line takes the name as given, as the string list's values do.
  EXPECT_EQ(item.FInfos, (std::vector<std::string>{"Product=Evil", "ACTION=DataRemove", "accessbits=64",
                                                    "RemoveData=a, \"b\""}));
  // InfoValue also ignores case, and gives an empty string for a missing name.
  EXPECT_EQ(item.InfoValue("AccessBits"), "64");
  EXPECT_EQ(item.InfoValue("Missing"), "");
  // InfoText joins lines with commas and quotes a line holding a comma, doubling the quotes inside
  // it.
  EXPECT_EQ(item.InfoText(), "Product=Evil,ACTION=DataRemove,accessbits=64,\"RemoveData=a, \"\"b\"\"\"");
  // With no full key, the display name is the class name; once FFullKey is set, it is the key.
  EXPECT_EQ(item.DisplayName(), "TMyScanResult");

  item.FFullKey = "HKEY_USERS\\S-1\\Run";
  item.FProduct = "Evil";
  item.node = 7;
  TMyScanResult copy;
  copy.node = 3;
  // Assign copies the item's data but keeps the copy's own node.
  copy.Assign(item);
  EXPECT_EQ(copy.FInfos, item.FInfos);
  EXPECT_EQ(copy.FProduct, "Evil");
  EXPECT_EQ(copy.DisplayName(), "HKEY_USERS\\S-1\\Run");
  EXPECT_EQ(copy.node, 3u);
}

}  // namespace
}  // namespace kv::scan
