/*
 * These tests cover ArchiveFileName, which turns a product name into a ZIP file name, and
 * FirstFreeArchive, which picks the first such name not yet present in a folder, comparing without
 * case.
 */
#include "fix/archive_names.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace kv::fix {
namespace {

TEST(ArchiveNames, ProductNameKeepsOnlyAsciiLetters) {
  const struct {
    const char* product;
    const char* name;
  } cases[] = {
      {"Foo Bar 2.0", "FooBar.zip"}, {"2.0", ".zip"}, {"", ".zip"}, {"Größe-Tool", "GreTool.zip"}, {"a/../b", "ab.zip"},
  };
  // "Größe-Tool" becomes "GreTool.zip", and digits, spaces and punctuation all go; a name with no
  // ASCII letters leaves just ".zip".
  for (const auto& c : cases) EXPECT_EQ(ArchiveFileName(c.product), c.name) << c.product;
}

TEST(ArchiveNames, FirstFreeNameComparesWithoutCase) {
  kv::test::TempDir dir;
  const struct {
    std::vector<const char*> present;
    const char* product;
    const char* expected;
  } cases[] = {
      {{}, "Foo Bar 2.0", "FooBar.zip"},
      {{"FooBar.zip"}, "Foo Bar 2.0", "FooBar1.zip"},
      {{"foobar.ZIP", "FOOBAR1.zip"}, "Foo Bar 2.0", "FooBar2.zip"},
      {{"FooBar1.zip"}, "Foo Bar 2.0", "FooBar.zip"},
      {{".zip"}, "2.0", "1.zip"},
  };
  // A taken base name gets a number before ".zip", counting from 1, while a free base name is
  // reused even if "FooBar1.zip" exists.
  for (const auto& c : cases) {
    // The folder is rebuilt for each case so files from earlier cases do not count as taken.
    std::filesystem::remove_all(dir.path() / "r");
    std::filesystem::create_directory(dir.path() / "r");
    for (const char* name : c.present) std::ofstream(dir.path() / "r" / name) << "x";
    EXPECT_EQ(FirstFreeArchive(dir.path() / "r", c.product), dir.path() / "r" / c.expected) << c.expected;
  }
}

}  // namespace
}  // namespace kv::fix
