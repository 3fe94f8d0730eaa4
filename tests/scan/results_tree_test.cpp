// The results as the tree shows them: acceptance (exclusions, duplicates),
// grouping by product, check marks, order, texts and icons.
#include "scan/results_tree.h"

#include <gtest/gtest.h>

#include "scan/scan_results_list.h"
#include "scan/scan_statistics.h"
#include "support/temp_dir.h"

namespace kv::scan {
namespace {

using Node = ResultsTree::NodeId;

// The fixture feeds items to the tree one at a time and keeps the result list and the tree in
// step.
class ResultsTreeTest : public ::testing::Test {
 protected:
  // Offers an item as the scan does: shown when accepted, deleted otherwise.
  TMyScanResult* offer(const std::string& product, TTarvexFixType type, const std::string& fullKey,
                       TTarvexMainType mainType = mtTarvex) {
    TMyScanResult& item = results.Add();
    item.FProduct = product;
    item.FFixType = type;
    item.FFullKey = fullKey;
    item.FMainType = mainType;
    // Only status items lack a check box, and every other item starts checked because the check
    // mark copies checkable.
    item.checkable = type != ftStatus;
    item.FChecked = item.checkable;
    item.FUsage = "usage";
    item.FPath = "C:\\";
    item.FFilename = fullKey;
    item.FFileset = "Spyware";
    // Accepts applies the exclusions and remembers what was shown; a refused item is deleted, so
    // results.Count() and ShownCount() stay equal.
    if (!tree.Accepts(item, singleExclusions)) {
      results.Delete(item);
      return nullptr;
    }
    // The false argument leaves the check mark as the item has it; the fix-all test passes true
    // instead.
    tree.Show(item, false);
    return &item;
  }

  std::vector<std::string> names(const std::vector<Node>& nodes) const {
    std::vector<std::string> out;
    // Product nodes are named by their product, result nodes by their full key, so one list can
    // describe a whole level of the tree.
    for (const Node node : nodes) out.push_back(tree.node(node).isProduct() ? tree.node(node).name
                                                                            : tree.node(node).item->FFullKey);
    return out;
  }

  test::TempDir dir;
  // The statistics file is written into the temporary folder, and the tree records each new
  // product node through it.
  ScanStatistics statistics{dir.path()};
  ResultsTree tree{&statistics};
  TMyScanResultsList results;
  std::vector<std::string> singleExclusions = {"evil: USAGE: c:\\excluded.exe"};
};

TEST_F(ResultsTreeTest, DuplicatesAndExcludedResultsAreNotShown) {
  EXPECT_TRUE(offer("Evil", ftRegistryKey, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil"));
  // Same product, fix type and full key with only case changed counts as a duplicate; the next
  // line shows that a different fix type on the same key is accepted.
  EXPECT_FALSE(offer("Evil", ftRegistryKey, "hkey_local_machine\\software\\EVIL"));
  EXPECT_TRUE(offer("Evil", ftRegistryValue, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil"));
  // Case folding covers non-ASCII letters too: the lower-case spelling on the next line is refused
  // as a duplicate of this one.
  EXPECT_TRUE(offer("Other", ftFile, "C:\\Stra\u00dfe\\\u00c4.exe"));
  EXPECT_FALSE(offer("Other", ftFile, "c:\\stra\u00dfe\\\u00e4.EXE"));
  EXPECT_FALSE(offer("Evil", ftFile, "Excluded.exe"));
  EXPECT_EQ(results.Count(), 3);
  EXPECT_EQ(tree.ShownCount(), 3);

  // A new scan forgets what was shown.
  tree.Clear();
  EXPECT_TRUE(offer("Evil", ftRegistryKey, "hkey_local_machine\\software\\EVIL"));
}

TEST_F(ResultsTreeTest, GroupsByProductWithStatusItemsAtTheTop) {
  const TMyScanResult* key = offer("Evil", ftRegistryKey, "k");
  offer("evil", ftFile, "f");
  offer("Beta", ftDirectory, "d", mtUsageTracking);
  const TMyScanResult* status = offer("Clean", ftStatus, "s", mtStatus);
  offer("Alpha", ftRegistryValue, "v", mtStatus);

  // Products are grouped ignoring case, so "evil" joins the node for "Evil". The ftStatus item
  // stands at top level without a product node, Alpha, whose item is of status main type, comes
  // first, and Beta comes before Evil.
  EXPECT_EQ(names(tree.topLevel()), (std::vector<std::string>{"Alpha", "s", "Beta", "Evil"}));
  const Node evil = tree.topLevel()[3];
  // Inside a product, registry keys come after other kinds, so "f" precedes "k" although it
  // arrived later.
  EXPECT_EQ(names(tree.node(evil).children), (std::vector<std::string>{"f", "k"}));
  EXPECT_EQ(tree.node(key->node).parent, evil);
  EXPECT_EQ(tree.node(status->node).parent, kNoNode);
  EXPECT_EQ(tree.node(evil).height, kProductNodeHeight);
  EXPECT_EQ(tree.node(key->node).height, kResultNodeHeight);

  // Each product node is recorded as found once.
  const auto found = statistics.Entries();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[2].product, "Evil");
  EXPECT_EQ(found[2].countFound, 1);

  // A product's problem text is an empty first line followed by the name; its kind text gives the
  // number of entries and the fileset.
  EXPECT_EQ(tree.ProblemText(evil), "\nEvil");
  EXPECT_EQ(tree.KindText(evil), "2 entries\nSpyware");
  EXPECT_EQ(tree.ProblemText(status->node), "Clean\nusage");
  EXPECT_TRUE(tree.IsBold(status->node));
  EXPECT_FALSE(tree.IsBold(key->node));
  // Colour follows the main type: red for Evil's items, olive for usage tracking and normal for
  // the status main type.
  EXPECT_EQ(tree.Colour(evil), NodeColour::Red);
  EXPECT_EQ(tree.Colour(tree.topLevel()[2]), NodeColour::Olive);
  EXPECT_EQ(tree.Colour(tree.topLevel()[0]), NodeColour::Normal);
}

TEST_F(ResultsTreeTest, FoldersAndKeysAfterTheRestOtherwiseInArrivalOrder) {
  for (const auto& [type, key] : std::vector<std::pair<TTarvexFixType, std::string>>{
           {ftDirectory, "d1"}, {ftRegistryKey, "k1"}, {ftCacheCookie, "c1"}, {ftFile, "f1"},
           {ftRegistryValue, "v1"}, {ftDirectory, "d2"}, {ftFile, "f2"}})
    offer("Evil", type, key);
  const Node evil = tree.topLevel()[0];
  const std::vector<std::string> order = {"c1", "f1", "v1", "f2", "d1", "k1", "d2"};
  EXPECT_EQ(names(tree.node(evil).children), order);
  tree.Sort();
  EXPECT_EQ(names(tree.node(evil).children), order);
}

TEST_F(ResultsTreeTest, CheckMarksOfProductsAndResults) {
  TMyScanResult* first = offer("Evil", ftRegistryKey, "a");
  TMyScanResult* second = offer("Evil", ftRegistryKey, "b");
  TMyScanResult* third = offer("Evil", ftRegistryKey, "c");
  const Node evil = tree.topLevel()[0];
  EXPECT_EQ(tree.node(evil).check, CheckState::Checked);

  tree.SetChecked(second->node, false);
  // Unchecking one of three children makes the product Mixed while the other items keep their
  // marks.
  EXPECT_EQ(tree.node(evil).check, CheckState::Mixed);
  EXPECT_FALSE(second->FChecked);
  EXPECT_TRUE(first->FChecked);
  EXPECT_TRUE(third->FChecked);

  tree.SetChecked(evil, false);
  EXPECT_FALSE(first->FChecked);
  EXPECT_FALSE(third->FChecked);
  // Unchecking the product passes the mark down to every child, so nothing is left checked.
  EXPECT_FALSE(tree.AnyChecked());

  // A fixed neighbour does not make the product mixed; it takes the state
  // of the last unfixed result before the final one.
  second->FStatus = srsDone;
  tree.SetChecked(third->node, true);
  EXPECT_EQ(tree.node(evil).check, CheckState::Unchecked);
  EXPECT_TRUE(tree.AnyChecked());
  tree.SetChecked(first->node, true);
  EXPECT_EQ(tree.node(evil).check, CheckState::Checked);
  EXPECT_TRUE(tree.AnyChecked());

  first->FChecked = false;
  tree.SyncCheckedToItems();
  EXPECT_TRUE(first->FChecked);
  EXPECT_FALSE(second->FChecked);
}

TEST_F(ResultsTreeTest, FixAllChecksAndStatusItemsHaveNoCheckBox) {
  TMyScanResult& item = results.Add();
  item.FProduct = "Tracks";
  item.FFixType = ftCacheCookie;
  item.checkable = true;
  // Passing true checks the item even though its FChecked was never set, and its product node
  // shows Checked.
  tree.Show(item, true);
  EXPECT_TRUE(item.FChecked);
  EXPECT_EQ(tree.node(tree.topLevel()[0]).check, CheckState::Checked);

  TMyScanResult* status = offer("Clean", ftStatus, "s", mtStatus);
  EXPECT_FALSE(tree.node(status->node).hasCheckBox);
  // A node without a check box ignores SetChecked and stays Unchecked.
  tree.SetChecked(status->node, true);
  EXPECT_EQ(tree.node(status->node).check, CheckState::Unchecked);
}

TEST_F(ResultsTreeTest, IconsByFixTypeBrowserAndStatus) {
  struct Case {
    std::string product;
    TTarvexFixType type;
    TTarvexMainType mainType;
    std::optional<int> icon;
  };
  // The icon depends on the fix type and, for usage-tracking items, on words in the product name,
  // so two different names can share a browser icon. nullopt means no icon.
  const std::vector<Case> cases = {
      {"Evil", ftRegistryValue, mtTarvex, 2},          {"Netscape", ftRegistryKey, mtUsageTracking, 8},
      {"IE", ftRegistryChange, mtUsageTracking, 5},    {"Evil", ftMoveFile, mtTarvex, 0},
      {"Opera 9", ftFile, mtUsageTracking, 14},        {"Mozilla Opera", ftChangeFile, mtUsageTracking, 14},
      {"Mozilla", ftReplaceFile, mtUsageTracking, 18}, {"Word", ftFile, mtUsageTracking, 3},
      {"Evil", ftDirectory, mtTarvex, 1},              {"Netscape 4", ftDirectory, mtUsageTracking, 7},
      {"Opera", ftDirectory, mtUsageTracking, 13},     {"Mozilla", ftDirectory, mtUsageTracking, 17},
      {"Word", ftDirectory, mtUsageTracking, 4},       {"Hosts", ftBackupFile, mtTarvex, 0},
      {"Dialer", ftRASEntry, mtTarvex, 16},            {"Hosts", ftHostRedirect, mtTarvex, 19},
      {"LSP", ftWinsock, mtTarvex, 19},                {"Evil", ftUninstaller, mtTarvex, 11},
      {"Ads", ftTracksCookies, mtUsageTracking, 22},   {"Ads", ftCacheHistory, mtUsageTracking, 24},
      {"Ads", ftTracksCache, mtUsageTracking, 23},     {"Ads", ftCacheCache, mtUsageTracking, std::nullopt},
      {"Evil", ftIniRemove, mtTarvex, 12},             {"Clean", ftStatus, mtStatus, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The index serves as the full key, so no two cases are refused as duplicates.
    const TMyScanResult* item = offer(cases[i].product, cases[i].type, std::to_string(i), cases[i].mainType);
    EXPECT_EQ(tree.FixTypeIcon(item->node), cases[i].icon) << cases[i].product << " " << int(cases[i].type);
  }
  TMyScanResult* item = offer("Evil", ftFile, "status icons");
  // A fresh item has no status icon; done, error and status each have their own, and a product
  // node never has one.
  EXPECT_EQ(tree.StatusIcon(item->node), std::nullopt);
  for (const auto& [status, icon] : std::vector<std::pair<TMyScanResultStatus, int>>{
           {srsDone, 20}, {srsError, 21}, {srsStatus, 25}}) {
    item->FStatus = status;
    EXPECT_EQ(tree.StatusIcon(item->node), icon);
  }
  EXPECT_EQ(tree.StatusIcon(tree.node(item->node).parent), std::nullopt);
}

TEST_F(ResultsTreeTest, ResultTextsCarryTheRuleIdAndLocation) {
  TMyScanResult* item = offer("Evil", ftRegistryValue, "v");
  item->FRuleIDText = "0A1B2C3D";
  item->FRootKey = platform::RegRoot::CurrentUser;
  item->FKey = "\\Software\\Evil\\";
  item->FValue = "Run";
  // The first line is "(TVI $", the rule id, ") " and the usage; the second is the root key's
  // name, then the key, then the value: "HKEY_CURRENT_USER" + "\\Software\\Evil\\" + "Run".
  EXPECT_EQ(tree.ProblemText(item->node), "(TVI $0A1B2C3D) usage\nHKEY_CURRENT_USER\\Software\\Evil\\Run");
  // A result's kind text names its fix type.
  EXPECT_EQ(tree.KindText(item->node), "Registry value");
}

}  // namespace
}  // namespace kv::scan
