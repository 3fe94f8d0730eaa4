/*
 * Checks that the reader built from a drive map turns a Windows path on a mapped drive into its
 * host file and reports the file's size, MD5 and write time. Directories, missing files and
 * unmapped drives give size 0, the unreadable-file MD5 and no date.
 */
#include "scan/report_file_properties.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace kv::scan {
namespace {

namespace fs = std::filesystem;

TEST(ReportFileProperties, ReadsTargetFilesByWindowsPath) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "Windows" / "Sub");
  std::ofstream(dir.path() / "Windows" / "evil.exe", std::ios::binary) << "abc";
  platform::DriveMap drives;
  drives.map('C', dir.path());
  const FilePropertiesReader read = targetFileProperties(drives);

  // The drive letter and folder are written in a different case from the host names, so this read
  // passes only if the lookup ignores case.
  const ReportFileProperties file = read("c:\\WINDOWS\\Evil.exe");
  EXPECT_EQ(file.size, 3u);
  EXPECT_EQ(file.md5, "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_TRUE(file.lastWrite.has_value());

  for (const char* unreadable : {"C:\\Windows\\Sub", "C:\\Windows\\missing.exe", "Q:\\x.exe"}) {
    const ReportFileProperties none = read(unreadable);
    EXPECT_EQ(none.size, 0u) << unreadable;
    EXPECT_EQ(none.md5, kUnreadableFileMd5) << unreadable;
    EXPECT_FALSE(none.lastWrite.has_value()) << unreadable;
  }
}

}  // namespace
}  // namespace kv::scan
