/*
 * Tests RuleFiles::reload, which builds the catalogue of rule files from the program's Includes
 * folder along with the file sets and the product list, taking saved marks into account. The
 * fixture copies three catalogue fixtures into a temporary program folder before each test. With
 * preinstallation set, copies in the data folder are weighed by modification time against the
 * program's files: an older copy is replaced and a newer one is read.
 */
#include "rules/rule_files_reload.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace kv::rules {
namespace {

const std::filesystem::path kCatalogue = std::filesystem::path(KV_TEST_DATA) / "rules" / "catalogue";

class RuleFilesReload : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(program / "Includes");
    for (const char* name : {"Tarvexs.tvi", "Extra.tvi", "Tracks.uti"})
      std::filesystem::copy_file(kCatalogue / name, program / "Includes" / name);
  }
  test::TempDir dir;
  std::filesystem::path program = dir.path() / "program";
  std::filesystem::path data = dir.path() / "data";
};

TEST_F(RuleFilesReload, BuildsCatalogueFileSetsAndProducts) {
  RuleFiles files;
  RuleFilesSources sources{program, data};
  // A saved mark of false leaves that file's set unchecked, which is item 2 below.
  sources.saved.marks["Tarvexs.tvi"] = false;
  files.reload(sources);
  EXPECT_EQ(files.catalogue.List().Count(), 3);
  // The counts of sets and products follow from the fixture files' contents.
  ASSERT_EQ(files.fileSets.items().size(), 5u);
  EXPECT_FALSE(files.fileSets.items()[2].checked);
  EXPECT_EQ(files.products.allProducts.size(), 6u);
  // An ordinary reload copies nothing into the data folder.
  EXPECT_FALSE(std::filesystem::exists(data / "Includes"));

  files.reload(sources);  // a second reload replaces, never appends
  EXPECT_EQ(files.catalogue.List().Count(), 3);
}

TEST_F(RuleFilesReload, PreinstallationReadsCopiesInTheDataFolder) {
  std::filesystem::create_directories(data / "Includes");
  std::ofstream(data / "Includes" / "Tarvexs.tvi") << "stale\r\n";
  std::filesystem::last_write_time(
      data / "Includes" / "Tarvexs.tvi",
      std::filesystem::last_write_time(program / "Includes" / "Tarvexs.tvi") - std::chrono::hours(1));
  std::ofstream(data / "Includes" / "Extra.tvi") << "newer copy\r\n:: Local\r\n";
  std::filesystem::last_write_time(
      data / "Includes" / "Extra.tvi",
      std::filesystem::last_write_time(program / "Includes" / "Extra.tvi") + std::chrono::hours(1));

  RuleFiles files;
  RuleFilesSources sources{program, data};
  sources.preinstallation = true;
  files.reload(sources);
  EXPECT_EQ(files.catalogue.List()[0].Filename, data / "Includes" / "Extra.tvi");
  EXPECT_EQ(files.catalogue.List()[0].Products, std::vector<std::string>{"Local"});  // newer copy kept
  EXPECT_EQ(files.catalogue.List()[1].Count, 3);                                     // stale copy replaced
  // A file with no copy in the data folder is copied there.
  EXPECT_TRUE(std::filesystem::exists(data / "Includes" / "Tracks.uti"));
}

}  // namespace
}  // namespace kv::rules
