// The registry kinds run through the rule-file processor over installations
// built from tests/data/images: "regrules" (Windows 7, 64-bit, users Ann and
// Ben), "win7x64" and "xp32".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/rule_id.h"
#include "scan/rule_scan_fixture.h"

namespace kv::scan {
namespace {

using test::Installation;
using test::kAnn;
using test::kBen;
using test::RuleScan;
using Results = std::vector<const TMyScanResult*>;

// Collects each result's FValue in result order, so one vector comparison checks both which names
// were reported and the order they came in.
std::vector<std::string> valuesOf(const Results& results) {
  std::vector<std::string> out;
  for (const auto* item : results) out.push_back(item->FValue);
  return out;
}

// Collects each FFullKey: root name, key path and value or key name joined, with " [64bit]" added
// for hits found in the 64-bit view.
std::vector<std::string> fullKeysOf(const Results& results) {
  std::vector<std::string> out;
  for (const auto* item : results) out.push_back(item->FFullKey);
  return out;
}

// Each test runs rule lines through the suite's scan member and reads back its results, captures,
// notes and line errors.
class RegistryEvaluators : public test::RegrulesSuite {};

// An HKCU rule is searched under HKEY_USERS, one hive at a time, so the reported path begins with
// the holding user's hive name. Only Ann's hive holds the value, which gives exactly one hit.
TEST_F(RegistryEvaluators, CurrentUserValueIsFoundInTheOneUserHiveThatHoldsIt) {
  // The first field is the description. It is kept as written in the Description info, while
  // FUsage gets the text "Autorun settings".
  const std::string fields = "<$REG_AUTORUN>,HKCU,\\Software\\Kolvtest\\Run,Tracker";
  const Results found = scan.runRule("RegyValue:" + fields);
  ASSERT_EQ(found.size(), 1u);
  const TMyScanResult& item = *found[0];
  // FKey ends with a backslash, so FFullKey is simply the root name, FKey and the value name put
  // together.
  const std::string path = std::string("\\") + kAnn + "\\Software\\Kolvtest\\Run\\";
  EXPECT_EQ(item.FRootKey, platform::RegRoot::Users);
  EXPECT_EQ(item.InfoValue("RootKey"), "HKEY_USERS");
  EXPECT_EQ(item.InfoValue("Path"), path);
  EXPECT_EQ(item.FKey, path);
  EXPECT_EQ(item.FValue, "Tracker");
  EXPECT_EQ(item.FFullKey, "HKEY_USERS" + path + "Tracker");
  // User hives are searched in the 32-bit view only, even on this 64-bit installation.
  EXPECT_EQ(item.InfoValue("AccessBits"), "32");
  EXPECT_EQ(item.InfoValue("Value"), "Tracker");
  EXPECT_EQ(item.InfoValue("ActionValue"), "Tracker");
  EXPECT_EQ(item.InfoValue("Action"), "ValueDelete");
  EXPECT_EQ(item.InfoValue("Product"), "Test");
  EXPECT_EQ(item.InfoValue("Description"), "<$REG_AUTORUN>");
  EXPECT_EQ(item.FUsage, "Autorun settings");
  EXPECT_EQ(item.FFixType, ftRegistryValue);
  EXPECT_EQ(item.FMainType, mtTarvex);
  EXPECT_EQ(item.FProduct, "Test");
  EXPECT_EQ(item.FFileset, "Spyware");
  // The expected id is computed from the kind and the field text after the colon, so it is built
  // the same way the scan builds it.
  EXPECT_EQ(item.FRuleIDText, rules::computeRuleId("RegyValue", fields));
  EXPECT_TRUE(item.checkable);
  EXPECT_TRUE(item.FChecked);
  // FCount stays empty for value hits; MRUList results are the ones that fill it.
  EXPECT_EQ(item.FCount, "");
}

// A value present in both views of HKLM\SOFTWARE gives two hits, the 32-bit one first.
TEST_F(RegistryEvaluators, MachineValueIsFoundInEachViewThatHoldsIt) {
  const Results both = scan.runRule("RegyValue:t,HKLM,\\SOFTWARE\\Kolvtest,Both");
  EXPECT_EQ(fullKeysOf(both), (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvtest\\Both",
                                                        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvtest\\Both [64bit]"}));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0]->InfoValue("AccessBits"), "32");
  EXPECT_EQ(both[1]->InfoValue("AccessBits"), "64");
  // The view appears only in FFullKey and AccessBits; FKey carries no " [64bit]" suffix.
  EXPECT_EQ(both[1]->FKey, "\\SOFTWARE\\Kolvtest\\");

  // A value stored only in the 64-bit view gives a single hit, marked [64bit].
  const Results native = scan.runRule("RegyValue:t,HKLM,\\SOFTWARE\\Kolvtest,OnlyNative");
  EXPECT_EQ(fullKeysOf(native),
            (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvtest\\OnlyNative [64bit]"}));
}

TEST_F(RegistryEvaluators, ValueNamePatternsReportEachValueTheyMatch) {
  const Results wildcard = scan.runRule("RegyValue:t,HKCU,\\Software\\Kolvtest\\Verify,S*");
  // Ann's three, then Ben's start page.
  EXPECT_EQ(valuesOf(wildcard), (std::vector<std::string>{"Str", "Search", "Start Page", "Start Page"}));
  // For a name pattern, Value and ActionValue both hold the stored name of each matched value.
  for (const auto* item : wildcard) EXPECT_EQ(item->InfoValue("Value"), item->InfoValue("ActionValue"));

  // The "<regexpr>" prefix makes the name field a regular expression, anchored here, so "Num" and
  // "Count" match and longer names do not.
  const Results regex = scan.runRule("RegyValue:t,HKCU,\\Software\\Kolvtest\\Verify,\"<regexpr>^(Num|Count)$\"");
  EXPECT_EQ(valuesOf(regex), (std::vector<std::string>{"Num", "Count"}));

  // The named value is reported under the rule's spelling of its name.
  const Results exact = scan.runRule("RegyValue:t,HKCU,\\Software\\Kolvtest\\Verify,STR");
  ASSERT_EQ(exact.size(), 1u);
  // The name matches regardless of case. FValue keeps the rule's "STR", while ActionValue holds
  // the stored "Str" that the action works on.
  EXPECT_EQ(exact[0]->FValue, "STR");
  EXPECT_EQ(exact[0]->InfoValue("ActionValue"), "Str");
}

// RegyChange hits a value that exists but does not hold the wanted data. Values that hold it, and
// values that are missing, give nothing.
TEST_F(RegistryEvaluators, RegyChangeReportsOnlyExistingValuesInAnotherState) {
  // Ann's start page is not about:blank, so she is the only hit. The field is split at "=" into
  // VerifyValue and VerifyData, while Value keeps it whole.
  const Results changed = scan.runRule("RegyChange:t,HKCU,\\Software\\Kolvtest\\Verify,\"Start Page=about:blank\"");
  ASSERT_EQ(changed.size(), 1u);
  const TMyScanResult& item = *changed[0];
  EXPECT_EQ(item.FKey, std::string("\\") + kAnn + "\\Software\\Kolvtest\\Verify\\");
  EXPECT_EQ(item.FValue, "Start Page");
  EXPECT_EQ(item.FFixType, ftRegistryChange);
  EXPECT_EQ(item.InfoValue("Action"), "ValueChange");
  EXPECT_EQ(item.InfoValue("Value"), "Start Page=about:blank");
  EXPECT_EQ(item.InfoValue("VerifyValue"), "Start Page");
  EXPECT_EQ(item.InfoValue("VerifyData"), "about:blank");

  struct Case {
    std::string keyAndField;
    std::vector<std::string> hives;
  };
  const std::vector<Case> cases = {
      // Ben's start page is the wanted one; the Run keys have none at all.
      {"\\Software\\Kolvtest\\Run,\"Start Page=about:blank\"", {}},
      // A name ending in "!" asks for anything but that data.
      {"\\Software\\Kolvtest\\Verify,\"Start Page!=about:blank\"", {kBen}},
      {"\\Software\\Kolvtest\\Verify,Count=dword:3", {kAnn}},
      {"\\Software\\Kolvtest\\Verify,Count=dword:4", {}},
  };
  // Each case's hits are reduced to hive names, which shows which users were reported.
  for (const auto& c : cases) {
    std::vector<std::string> hives;
    for (const auto* result : scan.runRule("RegyChange:t,HKCU," + c.keyAndField))
      hives.push_back(result->FKey.substr(1, result->FKey.find('\\', 1) - 1));
    EXPECT_EQ(hives, c.hives) << c.keyAndField;
  }
}

// RegyKey matches subkeys by the pattern in the fourth field and filters them with the verify test
// in the fifth. With "!Version=1.0" the test is negated, so keys whose Version is 1.0 are dropped
// and keys without a Version value pass.
TEST_F(RegistryEvaluators, RegyKeyReportsSubkeysThatPassTheirVerifyTest) {
  // A key without the value fails the test, and the test is negated.
  const Results found = scan.runRule("RegyKey:<$REG_IETOOLBAR>,HKLM,\\SOFTWARE\\Kolvtest\\Toolbars,*,\"!Version=1.0\"");
  EXPECT_EQ(valuesOf(found), (std::vector<std::string>{"Newer", "Numbered", "Unversioned"}));
  ASSERT_EQ(found.size(), 3u);
  // Index 2 is "Unversioned", the key that has no Version value.
  const TMyScanResult& item = *found[2];
  EXPECT_EQ(item.FFixType, ftRegistryKey);
  // FKey is the parent key. The subkey's own name goes into FValue and the Key info, and this hit
  // was found in the 64-bit view.
  EXPECT_EQ(item.FKey, "\\SOFTWARE\\Kolvtest\\Toolbars\\");
  EXPECT_EQ(item.FFullKey, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvtest\\Toolbars\\Unversioned [64bit]");
  EXPECT_EQ(item.InfoValue("Key"), "Unversioned");
  EXPECT_EQ(item.InfoValue("Action"), "KeyDelete");
  EXPECT_EQ(item.InfoValue("AccessBits"), "64");

  // A plain name finds the key in its stored spelling.
  EXPECT_EQ(valuesOf(scan.runRule("RegyKey:t,HKLM,\\SOFTWARE\\Kolvtest\\Toolbars,current")),
            (std::vector<std::string>{"Current"}));
  // A plain name with no such stored key gives no hit.
  EXPECT_TRUE(scan.runRule("RegyKey:t,HKLM,\\SOFTWARE\\Kolvtest\\Toolbars,Missing").empty());
  // Only the first entry of the verify field's own comma list counts.
  EXPECT_EQ(valuesOf(scan.runRule("RegyKey:t,HKLM,\\SOFTWARE\\Kolvtest\\Toolbars,*,\"Version=2*,Version=1*\"")),
            (std::vector<std::string>{"Newer"}));
}

// The sixth field holds advanced file parameters. The scan's advanced check decides the hit only
// after the key was found and its empty verify field passed.
TEST_F(RegistryEvaluators, AdvancedFileParametersDecideAfterTheVerifyTest) {
  const std::string rule = "RegyKey:t,HKLM,\\SOFTWARE\\Kolvtest\\Toolbars,Current,,\"size=1,md5=X\"";
  scan.advancedAnswer = false;
  EXPECT_TRUE(scan.runRule(rule).empty());
  // The check was asked once, with the text "|size=1,md5=X".
  EXPECT_EQ(scan.advancedChecks, (std::vector<std::string>{"|size=1,md5=X"}));
  // When the check answers true, the same rule gives a hit that carries the parameters in its
  // "advfile" info.
  scan.advancedAnswer = true;
  const Results found = scan.runRule(rule);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->InfoValue("advfile"), "size=1,md5=X");
}

TEST_F(RegistryEvaluators, RegyFixReportsValuesWhoseDataMatches) {
  // RegyFix splits "name=data" into two patterns. Values whose name matches St* and whose data
  // matches *evil* are reported with the DataFix action.
  const Results found = scan.runRule("RegyFix:t,HKCU,\\Software\\Kolvtest\\Verify,\"St*=*evil*\"");
  EXPECT_EQ(valuesOf(found), (std::vector<std::string>{"Str", "Start Page"}));
  for (const auto* item : found) {
    EXPECT_EQ(item->FFixType, ftRegistryValue);
    EXPECT_EQ(item->InfoValue("Action"), "DataFix");
    EXPECT_EQ(item->InfoValue("VerifyData"), "*evil*");
  }
  // Str exists, but its data does not match *good*, so there is no hit.
  EXPECT_TRUE(scan.runRule("RegyFix:t,HKCU,\\Software\\Kolvtest\\Verify,\"Str=*good*\"").empty());
}

// RegyRemove's fifth field is the data to cut out. Plain text is tested as "*text*":
// "evil.example" becomes the VerifyData "*evil.example*", while RemoveData keeps "evil.example".
TEST_F(RegistryEvaluators, RegyRemoveReportsValuesHoldingTheData) {
  const Results plain = scan.runRule("RegyRemove:t,HKCU,\\Software\\Kolvtest\\Verify,Search,evil.example");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0]->FValue, "Search");
  EXPECT_EQ(plain[0]->FFixType, ftRegistryValue);
  EXPECT_EQ(plain[0]->InfoValue("Action"), "DataRemove");
  EXPECT_EQ(plain[0]->InfoValue("RemoveData"), "evil.example");
  EXPECT_EQ(plain[0]->InfoValue("VerifyData"), "*evil.example*");

  // A regular expression removes what it matched.
  const Results regex =
      scan.runRule("RegyRemove:t,HKCU,\\Software\\Kolvtest\\Verify,Search,\"<regexpr>evil\\.[a-z]+\"");
  ASSERT_EQ(regex.size(), 1u);
  // With a regular expression, RemoveData holds the text it matched rather than the pattern.
  EXPECT_EQ(regex[0]->InfoValue("RemoveData"), "evil.example");

  // Placeholders of the data are expanded, those of the single table too.
  const Results expanded = scan.runRule("RegyRemove:t,HKCU,\\Software\\Kolvtest\\Verify,Dll,<$WINDIR>\\");
  ASSERT_EQ(expanded.size(), 1u);
  // "<$WINDIR>\" is expanded through the scan's tables to "C:\Windows\" before it is stored as
  // RemoveData.
  EXPECT_EQ(expanded[0]->InfoValue("RemoveData"), "C:\\Windows\\");

  EXPECT_TRUE(scan.runRule("RegyRemove:t,HKCU,\\Software\\Kolvtest\\Verify,Search,absent.example").empty());
  // Three fields are enough to be evaluated.
  EXPECT_TRUE(scan.runRule("RegyRemove:t,HKCU,\\Software\\Kolvtest\\Verify").empty());
  // Neither the absent data nor the rule without a data field raised a line error.
  EXPECT_TRUE(scan.lineErrors.empty());
}

// MRUList reports the key itself, as a key fix with an empty FValue. FCount counts the key's
// values: Ann's three give " (3 files)". The hit is checkable but starts unchecked.
TEST_F(RegistryEvaluators, MruListCountsTheValuesOfEachKeyHoldingAny) {
  const Results found = scan.runRule("MRUList:<$REG_USERSETTINGS>,HKCU,\\Software\\Kolvtest\\RecentDocs");
  ASSERT_EQ(found.size(), 1u);  // Ben's list is empty
  const TMyScanResult& item = *found[0];
  EXPECT_EQ(item.FKey, std::string("\\") + kAnn + "\\Software\\Kolvtest\\RecentDocs\\");
  EXPECT_EQ(item.FValue, "");
  EXPECT_EQ(item.FCount, " (3 files)");
  EXPECT_EQ(item.FFixType, ftRegistryKey);
  EXPECT_EQ(item.FMainType, mtUsageTracking);
  EXPECT_TRUE(item.checkable);
  EXPECT_FALSE(item.FChecked);

  // With description "t" under the product line ":: Log", the same hit gets an empty FCount.
  const Results log = scan.run({":: Log", "MRUList:t,HKCU,\\Software\\Kolvtest\\RecentDocs"});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]->FCount, "");
}

// Hits of products in refusedProducts are dropped before they reach the results. The results count
// of 1 shows nothing of the refused hit was kept.
TEST_F(RegistryEvaluators, RefusedResultLeavesNoTrace) {
  scan.refusedProducts = {"Refused"};
  // The refused hit sets no hit flag, so its skip count skips nothing.
  const Results found = scan.run({":: Refused", "RegyValue:t,HKCU,\\Software\\Kolvtest\\Run,Tracker,,skipcount=1",
                                  ":: Kept", "RegyValue:t,HKCU,\\Software\\Kolvtest\\Run,Tracker"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->FProduct, "Kept");
  EXPECT_EQ(scan.results.Count(), 1);

  // An accepted hit does skip.
  EXPECT_TRUE(scan.run({":: Kept", "RegyValue:t,HKCU,\\Software\\Kolvtest\\Run,Tracker,,skipcount=1",
                        "RegyValue:t,HKCU,\\Software\\Kolvtest\\Run,Other"})
                  .size() == 1);
}

TEST_F(RegistryEvaluators, UncheckedProductsAndUsageTrackFilesGiveUncheckedResults) {
  // The list holds "quiet" and the header says "Quiet", yet the hit still comes out checkable and
  // unchecked.
  scan.context().uncheckedProducts = {"quiet"};
  const Results quiet = scan.run({":: Quiet", "RegyValue:t,HKCU,\\Software\\Kolvtest\\Run,Tracker"});
  ASSERT_EQ(quiet.size(), 1u);
  EXPECT_TRUE(quiet[0]->checkable);
  EXPECT_FALSE(quiet[0]->FChecked);

  // A rule file in the UsageTracks group makes hits usage tracking and unchecked. The fileset name
  // is the file name without its ".uts" extension.
  const Results track = scan.run({":: Track", "RegyValue:t,HKCU,\\Software\\Kolvtest\\Run,Tracker"},
                                 rules::RuleFileGroup::UsageTracks, "Tracks.uts");
  ASSERT_EQ(track.size(), 1u);
  EXPECT_EQ(track[0]->FMainType, mtUsageTracking);
  EXPECT_EQ(track[0]->FFileset, "Tracks");
  EXPECT_FALSE(track[0]->FChecked);
}

// Root names are case-sensitive, so "hkcu" and "HKXX" yield no locations and nothing is searched,
// and neither raises a line error.
TEST_F(RegistryEvaluators, UnknownRootFindsNothing) {
  EXPECT_TRUE(scan.runRule("RegyValue:t,hkcu,\\Software\\Kolvtest\\Run,Tracker").empty());
  EXPECT_TRUE(scan.runRule("MRUList:t,HKXX,\\Software").empty());
  EXPECT_TRUE(scan.lineErrors.empty());
}

// On win7x64 an HKCR class key is found twice, in the 32-bit view and then [64bit]. On xp32 the
// same key under HKLM\SOFTWARE\Classes is found once, in the 32-bit view.
TEST(RegistryEvaluatorViews, ClassKeysAreSearchedInBothViewsOnlyOnA64BitInstallation) {
  const Installation win7("win7x64");
  RuleScan scan7(win7);
  EXPECT_EQ(fullKeysOf(scan7.runRule("RegyKey:t,HKCR,\\CLSID,{11111111-2222-3333-4444-555555555555}")),
            (std::vector<std::string>{"HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}",
                                      "HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555} [64bit]"}));

  const Installation xp("xp32");
  RuleScan scanXp(xp);
  const Results found =
      scanXp.runRule("RegyKey:t,HKLM,\\SOFTWARE\\Classes\\CLSID,{11111111-2222-3333-4444-555555555555}");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->FFullKey, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(found[0]->InfoValue("AccessBits"), "32");
}

}  // namespace
}  // namespace kv::scan
