// The recipes that turn hits into result items, for the kinds no registry
// or INI rule test reaches: hosts, network providers, files, status.
#include "scan/result_recipes.h"

#include <gtest/gtest.h>

#include <string>

#include "scan/rule_scan_fixture.h"

namespace kv::scan {
namespace {

class ResultRecipes : public test::RegrulesSuite {
 protected:
  // Returns the newest item by index Count() - 1, so the list must not be empty; each test calls
  // it only after an add has returned true.
  const TMyScanResult& last() const { return scan.results.Items(scan.results.Count() - 1); }

  // Its three fields come back on each item as the fileset, the rule id text and the product,
  // which also starts every full key below.
  ResultSource source{"Hijackers", "12345678", "Evil Corp"};
};

TEST_F(ResultRecipes, HostsRedirection) {
  ASSERT_TRUE(
      addHostsResult(scan.context(), source, "C:\\Windows\\System32\\drivers\\etc\\hosts", "bank.example", "6.6.6.6"));
  const TMyScanResult& item = last();
  EXPECT_EQ(item.FUsage, "Redirected host");
  EXPECT_EQ(item.FFilename, "C:\\Windows\\System32\\drivers\\etc\\hosts");
  EXPECT_EQ(item.FKey, "bank.example");
  EXPECT_EQ(item.FValue, "6.6.6.6");
  // The full key is the product followed directly by the host name, with no separator between
  // them.
  EXPECT_EQ(item.FFullKey, "Evil Corpbank.example");
  EXPECT_EQ(item.FFixType, ftHostRedirect);
  EXPECT_EQ(item.FMainType, mtTarvex);
  EXPECT_EQ(item.FFileset, "Hijackers");
  EXPECT_EQ(item.FRuleIDText, "12345678");
  EXPECT_TRUE(item.FChecked);
}

TEST_F(ResultRecipes, NetworkProvider) {
  ASSERT_TRUE(addWinsockResult(scan.context(), source, "Evil LSP", "evil.dll", false));
  const TMyScanResult& item = last();
  EXPECT_EQ(item.FUsage, "<$WINSOCK>");
  EXPECT_EQ(item.FKey, "Evil LSP");
  EXPECT_EQ(item.FFilename, "evil.dll");
  // The false flag passed to addWinsockResult is stored in the value as the text "0".
  EXPECT_EQ(item.FValue, "0");
  // The full key joins product, provider name and file name in that order, again with no
  // separators.
  EXPECT_EQ(item.FFullKey, "Evil CorpEvil LSPevil.dll");
  EXPECT_EQ(item.FFixType, ftWinsock);
  EXPECT_EQ(item.FStatus, srsNone);
  EXPECT_TRUE(item.checkable);
}

TEST_F(ResultRecipes, FileUsageIsIndentedForFileTypesOnly) {
  struct Case {
    TTarvexFixType type;
    std::string usage;
  };
  // Five file kinds get a leading space on their usage text; a directory keeps it unindented. The
  // tag "<$FILE_EXE>" comes back as "Executable", and the full key is always the path followed by
  // the file name.
  for (const auto& c :
       {Case{ftFile, " Executable"}, Case{ftReplaceFile, " Executable"}, Case{ftChangeFile, " Executable"},
        Case{ftBackupFile, " Executable"}, Case{ftMoveFile, " Executable"}, Case{ftDirectory, "Executable"}}) {
    ASSERT_TRUE(addFileResult(scan.context(), source,
                              {.usageTag = "<$FILE_EXE>", .path = "C:\\x\\", .fileName = "a.exe", .fixType = c.type}));
    // Streaming the fix type as a number names the failing case in the message.
    EXPECT_EQ(last().FUsage, c.usage) << static_cast<int>(c.type);
    EXPECT_EQ(last().FPath, "C:\\x\\");
    EXPECT_EQ(last().FFullKey, "C:\\x\\a.exe");
  }
}

TEST_F(ResultRecipes, StatusIsNeverChecked) {
  ASSERT_TRUE(addStatusResult(scan.context(), source, "Service check.", "The list is missing.", srsError));
  const TMyScanResult& item = last();
  EXPECT_EQ(item.FProduct, "Service check.");
  EXPECT_EQ(item.FUsage, "The list is missing.");
  EXPECT_EQ(item.FFullKey, "Service check.The list is missing.");
  EXPECT_EQ(item.FMainType, mtStatus);
  EXPECT_EQ(item.FFixType, ftStatus);
  EXPECT_EQ(item.FStatus, srsError);
  EXPECT_FALSE(item.checkable);
  EXPECT_FALSE(item.FChecked);
}

TEST_F(ResultRecipes, UncheckedProductsAreMatchedWithoutRegardToCase) {
  // The list holds the product in upper case and still matches, so the item stays checkable but
  // starts unchecked.
  scan.context().uncheckedProducts = {"EVIL CORP"};
  ASSERT_TRUE(addHostsResult(scan.context(), source, "hosts", "a.example", "1.2.3.4"));
  EXPECT_TRUE(last().checkable);
  EXPECT_FALSE(last().FChecked);
}

TEST_F(ResultRecipes, RefusedItemIsRemoved) {
  // The fixture's offer hook looks the product up in this set, deletes the item and returns false,
  // so the add reports failure and the list ends up empty.
  scan.refusedProducts = {"Evil Corp"};
  EXPECT_FALSE(addWinsockResult(scan.context(), source, "Evil LSP", "evil.dll", true));
  EXPECT_EQ(scan.results.Count(), 0);
}

TEST(ResultFileset, IsTheRuleFileNameWithoutFolderAndExtension) {
  // Both the folder and the extension are dropped; a name with neither comes back unchanged.
  EXPECT_EQ(filesetName("/opt/kv/Includes/Spyware.tvi"), "Spyware");
  EXPECT_EQ(filesetName("Tracks.uts"), "Tracks");
  EXPECT_EQ(filesetName("Plain"), "Plain");
}

}  // namespace
}  // namespace kv::scan
