/*
 * Tests chooseDataFolder, which picks the data and log folders from a --data option, then a
 * Portable.ini in the program folder, then a list of defaults, and last the program folder itself.
 * It creates the chosen folder with owner-only rights and a statistics file. Each test builds
 * paths in a temp folder, then checks the returned data, logs and portable fields together with
 * file modes.
 */
#include "core/data_folder.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;

// Returns only the permission bits; if stat fails, a failure is recorded and the zeroed struct
// gives 0.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

void writeFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

class DataFolderTest : public ::testing::Test {
 protected:
  DataFolderTest() { fs::create_directories(program()); }
  fs::path program() const { return dir_.path() / "program"; }
  fs::path path(const char* name) const { return dir_.path() / name; }

  test::TempDir dir_;
};

TEST_F(DataFolderTest, DataOptionWinsOverPortableAndIsPrivate) {
  writeFile(program() / "Portable.ini", "[Paths]\r\nDataPath=Portable data\r\n");
  // The option path is two levels deep, and each level it creates must be 0700. Neither the
  // portable path nor the default is created, yet logs still go to the program folder, because
  // Portable.ini is present without LogFilesPortable=0.
  const DataFolders folders = chooseDataFolder(program(), path("option/nested"), {path("default")});
  EXPECT_EQ(folders.data, path("option/nested"));
  EXPECT_EQ(modeOf(path("option")), 0700u);
  EXPECT_EQ(modeOf(path("option/nested")), 0700u);
  EXPECT_EQ(modeOf(path("option/nested") / kStatisticsFile), 0600u);
  EXPECT_FALSE(fs::exists(program() / "Portable data"));
  EXPECT_FALSE(fs::exists(path("default")));
  EXPECT_EQ(folders.logs, program());  // portable logs stay with the program
}

TEST_F(DataFolderTest, PortableDataPathCountsFromProgramFolder) {
  writeFile(program() / "Portable.ini", "[Paths]\r\nDataPath=Portable data\r\nLogFilesPortable=0\r\n");
  const DataFolders folders = chooseDataFolder(program(), std::nullopt, {path("default")});
  EXPECT_EQ(folders.data, program() / "Portable data");
  EXPECT_TRUE(fs::exists(program() / "Portable data" / kStatisticsFile));
  EXPECT_EQ(folders.logs, folders.data);
  EXPECT_TRUE(folders.portable);
}

TEST_F(DataFolderTest, FirstUsableDefaultThenProgramFolder) {
  // A regular file named "blocked" makes blocked/data impossible to create, so the first default
  // fails and the second is taken.
  writeFile(path("blocked"), "a file where the folder should be");
  DataFolders folders = chooseDataFolder(program(), std::nullopt, {path("blocked") / "data", path("second")});
  EXPECT_EQ(folders.data, path("second"));
  EXPECT_EQ(folders.logs, path("second"));
  EXPECT_FALSE(folders.portable);

  // When every default fails, the program folder becomes the data folder.
  folders = chooseDataFolder(program(), std::nullopt, {path("blocked") / "data"});
  EXPECT_EQ(folders.data, program());
}

TEST_F(DataFolderTest, ExistingFolderOpenToOthersIsClosed) {
  fs::create_directories(path("shared"));
  ::chmod(path("shared").c_str(), 0777);
  // An existing folder opened to everyone must come back narrowed to 0700.
  chooseDataFolder(program(), path("shared"), {});
  EXPECT_EQ(modeOf(path("shared")), 0700u);
}

TEST_F(DataFolderTest, UnusableDataOptionIsAnError) {
  writeFile(path("blocked"), "x");
  // An unusable --data path throws rather than falling back, and no default is created.
  EXPECT_THROW(chooseDataFolder(program(), path("blocked") / "data", {path("default")}), DataFolderError);
  EXPECT_FALSE(fs::exists(path("default")));
}

}  // namespace
}  // namespace kv::core
