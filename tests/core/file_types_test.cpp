/*
 * Tests registerFileTypes, which writes a MIME package and desktop entries under a given share
 * folder for the program's file extensions. It runs twice. The second run follows the appearance
 * of a file named sightpane in the program folder, which adds a separate viewer entry that claims
 * the disabled type, a type the program's own entry never lists.
 */
#include "core/file_types.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;

// Reads the whole file in text mode; gives an empty string if it cannot be opened.
std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FileTypes, MimePackageAndEntriesOnTheHost) {
  test::TempDir dir;
  const fs::path program = dir.path() / "Kv program";
  fs::create_directories(program);
  // The program folder name holds a space, and the Exec line is expected to quote the path.
  registerFileTypes(dir.path() / "share", program / "tarvexkv", program);

  const std::string mime = read(dir.path() / "share" / "mime" / "packages" / kMimePackageFile);
  for (const char* ext : {"tve", "tvi", "tvs", "uti", "uts", "tnfo", "disabled"})
    EXPECT_NE(mime.find("<glob pattern=\"*." + std::string(ext) + "\"/>"), std::string::npos) << ext;
  EXPECT_NE(mime.find("<comment>Spyware exclude file</comment>"), std::string::npos);

  const std::string entry = read(dir.path() / "share" / "applications" / kProgramDesktopFile);
  EXPECT_NE(entry.find("Exec=\"" + (program / "tarvexkv").string() + "\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("application/x-tarvexkv-tnfo;"), std::string::npos);
  EXPECT_EQ(entry.find("application/x-tarvexkv-disabled"), std::string::npos);
  // Without the viewer nothing opens the disabled start-up files.
  EXPECT_FALSE(fs::exists(dir.path() / "share" / "applications" / kViewerDesktopFile));

  // Only the file's existence is tested; its content is arbitrary.
  std::ofstream(program / "sightpane") << "viewer";
  registerFileTypes(dir.path() / "share", program / "tarvexkv", program);
  const std::string viewer = read(dir.path() / "share" / "applications" / kViewerDesktopFile);
  EXPECT_NE(viewer.find("MimeType=application/x-tarvexkv-disabled;"), std::string::npos) << viewer;
}

}  // namespace
}  // namespace kv::core
