// The catalogue of a folder with two ".tvi" and one ".uti" files, the product
// lists built from it and the file-set list.
#include <gtest/gtest.h>

#include "config/messages.h"
#include "rules/file_set_list.h"
#include "rules/include_file_list.h"
#include "rules/product_lists.h"

namespace kv::rules {
namespace {

// KV_TEST_DATA is supplied at build time; this folder holds two ".tvi" files and one ".uti" file.
const std::filesystem::path kFolder = std::filesystem::path(KV_TEST_DATA) / "rules" / "catalogue";
using Strings = std::vector<std::string>;

// Each test gets a fresh manager loaded from the sample folder; list() reads the manager's list in
// place.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { manager.Load(kFolder); }
  const TIncludeFileList& list() const { return manager.List(); }
  TIncludeFileManager manager;
};

// ".tvi" files come first and ".uti" files after them, each group in name order; Extension has no
// dot, and MD5 is still empty after loading.
TEST_F(CatalogueTest, LoadsRuleFilesThenUsageTrackFilesInNameOrder) {
  EXPECT_EQ(list().GetDisplayNames(), (Strings{"Extra.tvi", "Tarvexs.tvi", "Tracks.uti"}));
  EXPECT_EQ(list()[0].Extension, "tvi");
  EXPECT_EQ(list()[2].Extension, "uti");
  EXPECT_EQ(list()[1].Filename, kFolder / "Tarvexs.tvi");
  EXPECT_EQ(list()[1].LineCount, 14);
  EXPECT_TRUE(list()[1].MD5.empty());
}

// Count, author and per-language descriptions come from each file's header; a missing description
// leaves an English entry with empty text.
TEST_F(CatalogueTest, ReadsEachFilesHeader) {
  struct Expected {
    int count;
    std::string author;
    NameValueList descriptions;
  };
  const std::vector<Expected> expected = {
      {234, "Someone Else", {{"English", ""}}},  // "// count:1234" loses its first digit
      {3, "Rule Team", {{"English", "Main spyware rules"}, {"Deutsch", "Haupt-Spyware-Regeln"}}},
      {2, "", {{"English", "Usage tracks of common programs"}}},
  };
  for (int i = 0; i < 3; ++i) {
    const auto& item = list()[i];
    EXPECT_EQ(item.Count, expected[i].count) << item.DisplayName;
    EXPECT_EQ(item.Author, expected[i].author) << item.DisplayName;
    EXPECT_EQ(item.Descriptions, expected[i].descriptions) << item.DisplayName;
  }
  EXPECT_EQ(list()[1].Copyright, "(c) 2009 Rule Team");
  EXPECT_EQ(list()[1].Date, "2009-03-10");
}

// ChecksumReal is worked out from the file and is 25 characters long; ChecksumMatches holds only
// when the header carries the same value, so a file without one never matches.
TEST_F(CatalogueTest, TheChecksumMatchesOnlyWhereTheHeaderCarriesIt) {
  EXPECT_TRUE(list()[1].ChecksumMatches());
  EXPECT_EQ(list()[1].ChecksumReal, list()[1].ChecksumHeader);
  EXPECT_EQ(list()[1].ChecksumReal.size(), 25u);
  EXPECT_FALSE(list()[0].ChecksumMatches());
  EXPECT_TRUE(list()[0].ChecksumHeader.empty());
}

// Products hold "name|description" lines and ProductsShort the part before the "|"; names keep
// their case, so "Alpha" and "ALPHA" stay apart.
TEST_F(CatalogueTest, ListsProductsPerFile) {
  EXPECT_EQ(list()[1].Products, (Strings{"Alpha|Adware toolbar", "Beta", "gamma"}));
  EXPECT_EQ(list()[1].ProductsShort, (Strings{"Alpha", "Beta", "gamma"}));
  EXPECT_EQ(list()[0].Products, (Strings{"ALPHA|Another description", "Delta"}));
  EXPECT_EQ(list()[2].ProductsShort, (Strings{"Recent documents"}));
}

// Each text is "name|description=file" with the extension dropped; a product without a description
// keeps the bare "|".
TEST_F(CatalogueTest, BuildsTheAllProductsList) {
  const ProductLists lists = buildProductLists(list());
  Strings texts;
  for (const auto& entry : lists.allProducts) texts.push_back(entry.text());
  EXPECT_EQ(texts, (Strings{"Alpha|Adware toolbar=Tarvexs", "ALPHA|Another description=Extra",
                            "Beta|=Tarvexs", "Delta|=Extra", "gamma|=Tarvexs", "Recent documents|=Tracks"}));
  EXPECT_EQ(lists.allProductNames, (Strings{"Alpha", "ALPHA", "Beta", "Delta", "gamma", "Recent documents"}));
}

// Products that differ only in case share one row, with files joined in order of discovery
// ("Tarvexs,Extra"); the predicate decides whether a row is checked, and five rows remain of six
// products.
TEST_F(CatalogueTest, MergesExclusionRowsOfTheSameProduct) {
  const auto rows = buildExclusionRows(list(), [](std::string_view name) { return name == "Beta"; });
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].name, "Alpha");
  EXPECT_EQ(rows[0].details, "Adware toolbar");
  EXPECT_EQ(rows[0].files, "Tarvexs,Extra");
  EXPECT_FALSE(rows[0].checked);
  EXPECT_EQ(rows[1].name, "Beta");
  EXPECT_TRUE(rows[1].checked);
  EXPECT_EQ(rows[4].files, "Tracks");
}

// A missing folder loads no files, yet the file-set list still holds the two built-in groups.
TEST(Catalogue, AMissingFolderGivesAnEmptyCatalogueAndOnlyTheGroups) {
  TIncludeFileManager manager;
  manager.Load(kFolder / "missing");
  EXPECT_EQ(manager.List().Count(), 0);
  FileSetList sets;
  sets.rebuild(manager.List(), "English");
  ASSERT_EQ(sets.items().size(), 2u);
  EXPECT_EQ(sets.items()[0].caption, config::Message("Internal1"));
  EXPECT_EQ(sets.items()[1].caption, config::Message("Internal3"));
}

// The callback gets the file's index, the total and the extension before each file, here 0/2 and
// 1/2 for the two ".tvi" files.
TEST(Catalogue, CallsTheProgressCallbackBeforeEachFile) {
  TIncludeFileList list;
  std::vector<std::string> calls;
  list.SetProgress([&](int i, int n, const std::string& ext) {
    calls.push_back(std::to_string(i) + "/" + std::to_string(n) + " " + ext);
  });
  list.LoadFolder(kFolder, "tvi");
  EXPECT_EQ(calls, (Strings{"0/2 tvi", "1/2 tvi"}));
}

// Rebuilt for German descriptions; restoring an empty state leaves every set at its default mark.
class FileSetTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    sets.rebuild(list(), "Deutsch");
    sets.restoreState({});
  }
  std::vector<bool> marks() const {
    std::vector<bool> out;
    for (const auto& set : sets.items()) out.push_back(set.checked);
    return out;
  }
  FileSetList sets;
};

// Each built-in group comes before its files, which are indented by 2. By default the spyware
// group and its files are checked, the usage-track group and its file are not, and the groups
// carry check counts of their own (29 and 3).
TEST_F(FileSetTest, OrdersGroupsAndFilesWithDefaultMarks) {
  Strings captions;
  std::vector<int> indents, checks;
  for (const auto& set : sets.items()) {
    captions.push_back(set.caption);
    indents.push_back(set.indent);
    checks.push_back(set.checks);
  }
  EXPECT_EQ(captions, (Strings{config::Message("Internal1"), "Extra.tvi", "Tarvexs.tvi",
                               config::Message("Internal3"), "Tracks.uti"}));
  EXPECT_EQ(indents, (std::vector<int>{0, 2, 2, 0, 2}));
  EXPECT_EQ(checks, (std::vector<int>{29, 234, 3, 3, 2}));
  EXPECT_EQ(marks(), (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(sets.items()[2].description, "Haupt-Spyware-Regeln");
  EXPECT_EQ(sets.items()[0].description, config::Message("InternalDescription1"));
}

// "-" marks a file whose checksum does not match; a matching file shows its real checksum, and a
// group shows nothing.
TEST_F(FileSetTest, MarksForeignFilesInTheChecksumColumn) {
  EXPECT_EQ(sets.items()[1].checksum, "-");
  EXPECT_EQ(sets.items()[2].checksum, list()[1].ChecksumReal);
  EXPECT_EQ(sets.items()[4].checksum, "-");
  EXPECT_TRUE(sets.items()[0].checksum.empty());
}

// confirm records each question and answers with the current value of answer; only checking a file
// without a matching checksum asks, and exactly twice here: once for Tracks.uti and once for
// Extra.tvi.
TEST_F(FileSetTest, AppliesTheCheckRules) {
  std::vector<std::string> questions;
  bool answer = true;
  const auto confirm = [&](const std::string& q) {
    questions.push_back(q);
    return answer;
  };
  sets.setChecked(0, false, confirm);
  EXPECT_TRUE(sets.items()[0].checked);  // the built-in spyware group stays checked

  sets.setChecked(4, true, confirm);  // a usage-track file checks its group
  EXPECT_EQ(marks(), (std::vector<bool>{true, true, true, true, true}));
  EXPECT_EQ(questions, Strings{"Tracks.uti: " + config::Message("IncludeFileForeign")});

  sets.setChecked(3, false, confirm);  // unchecking the group unchecks its files
  EXPECT_EQ(marks(), (std::vector<bool>{true, true, true, false, false}));

  answer = false;
  sets.setChecked(1, false, confirm);
  sets.setChecked(1, true, confirm);  // "No" to a foreign file leaves it unchecked
  EXPECT_FALSE(sets.items()[1].checked);
  sets.setChecked(2, true, confirm);  // files with a matching checksum ask nothing
  EXPECT_EQ(questions.size(), 2u);
}

// Saved names are matched without case ("tracks.uti") and restored marks skip the group rule, so
// Tracks.uti stays checked under an unchecked group. Durations are in days: 65/86400 is 65
// seconds, shown as 01:05, and a group's hint has no "File:" line.
TEST_F(FileSetTest, RestoresSavedMarksAndDurations) {
  FileSetState saved;
  saved.marks["tracks.uti"] = true;
  saved.marks["Extra.tvi"] = false;
  saved.durations["Tarvexs.tvi"] = 65.0 / 86400.0;
  sets.restoreState(saved);
  EXPECT_EQ(marks(), (std::vector<bool>{true, false, true, false, true}));
  EXPECT_EQ(sets.hint(2), "File: " + (kFolder / "Tarvexs.tvi").string() +
                              "\nNumber of detection rules: 3\nEstimated scan duration (min:sec): 01:05");
  EXPECT_EQ(sets.hint(0), "Number of detection rules: 29\nEstimated scan duration (min:sec): 00:00");
  // The saved state is keyed by display name, so the name comes back as "Tracks.uti".
  const FileSetState round = sets.saveState();
  EXPECT_TRUE(round.marks.at("Tracks.uti"));
  EXPECT_DOUBLE_EQ(round.durations.at("Tarvexs.tvi"), 65.0 / 86400.0);
}

// The selection adds up the checks of every checked set (29 + 234 + 3 + 3 + 2 = 271) and the
// stored durations of checked sets (2 s + 10 s = 12 s), and lists files in list order.
TEST_F(FileSetTest, HandsTheCheckedSetsToTheScan) {
  sets.storeDuration("Tarvexs.tvi", 2.0 / 86400.0);
  sets.storeDuration(config::Message("Internal1"), 10.0 / 86400.0);
  sets.setChecked(4, true, [](const std::string&) { return true; });
  const ScanSelection selection = sets.selection();
  EXPECT_EQ(selection.checks, 29 + 234 + 3 + 3 + 2);
  EXPECT_DOUBLE_EQ(selection.estimate, 12.0 / 86400.0);
  EXPECT_EQ(selection.spywareFiles,
            (std::vector<std::filesystem::path>{kFolder / "Extra.tvi", kFolder / "Tarvexs.tvi"}));
  EXPECT_EQ(selection.usageTrackFiles, std::vector<std::filesystem::path>{kFolder / "Tracks.uti"});
  EXPECT_TRUE(selection.spywareGroup);
  EXPECT_TRUE(selection.usageTrackGroup);
  // An unchecked built-in group is not run.
  sets.setChecked(3, false, [](const std::string&) { return true; });
  EXPECT_TRUE(sets.selection().spywareGroup);
  EXPECT_FALSE(sets.selection().usageTrackGroup);
}

// The duration is given in days and rounded to whole seconds, so 59.6 s shows as 01:00; minutes
// are not capped at 59, so 6000 s shows as 100:00.
TEST(FileSetDuration, IsShownAsMinutesAndSeconds) {
  EXPECT_EQ(formatMinutesSeconds(0), "00:00");
  EXPECT_EQ(formatMinutesSeconds(59.6 / 86400.0), "01:00");
  EXPECT_EQ(formatMinutesSeconds(6000.0 / 86400.0), "100:00");
}

}  // namespace
}  // namespace kv::rules
