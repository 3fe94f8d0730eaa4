// The text report, with the properties of real files, and saving reports.
#include <gtest/gtest.h>

#include "platform/drive_map.h"
#include "platform/durable_file.h"
#include "platform/host_files.h"
#include "rules/md5_text.h"
#include "scan/report_dates.h"
#include "scan/report_save.h"
#include "scan/scan_results_list.h"
#include "support/temp_dir.h"

namespace kv::scan {
namespace {
namespace fs = std::filesystem;

// Reads target files the way the scan's reader does: through the drive map.
FilePropertiesReader readerOver(const platform::DriveMap& drives) {
  // The lambda holds drives by reference, so the DriveMap must outlive the reader; here it is a
  // fixture member.
  return [&drives](std::string_view path) {
    // Size 0, the unreadable-file MD5 and no date are what an unresolved or unreadable path
    // reports, as the missing gone.exe shows below.
    ReportFileProperties properties{0, std::string(kUnreadableFileMd5), std::nullopt};
    // The drive map matches names regardless of case, so c:\windows\EVIL.EXE finds
    // WINDOWS/evil.exe under the mapped folder.
    const auto host = drives.existingHostPath(path);
    // A folder has no content to hash, so it keeps the defaults just like a missing path.
    if (!host || fs::is_directory(*host)) return properties;
    const std::string bytes = platform::host::readWholeFile(*host);
    // The byte count is narrowed to the 32-bit size the properties hold.
    properties.size = static_cast<std::uint32_t>(bytes.size());
    properties.md5 = rules::md5UpperHex(bytes);
    // The file clock is converted to the system clock, then cast to the report's TimePoint
    // resolution.
    properties.lastWrite = std::chrono::time_point_cast<TimePoint::duration>(
        fs::file_time_type::clock::to_sys(fs::last_write_time(*host)));
    return properties;
  };
}

class TextReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The target disk lives under dir/C, which is mapped to drive C below, with one file whose
    // content and write time are known.
    fs::create_directories(dir.path() / "C" / "WINDOWS");
    platform::host::writeWholeFile(dir.path() / "C" / "WINDOWS" / "evil.exe", "MZ evil");
    // Pinning the write time makes the filedate lines predictable.
    fs::last_write_time(dir.path() / "C" / "WINDOWS" / "evil.exe",
                        fs::file_time_type::clock::from_sys(written));
    drives.map('C', dir.path() / "C");
    list.ExportParameters = {"Tarvex && Kolvane", "1.6.2", "", "20090310", dir.path() / "program"};
  }

  // Adds an item with the three fields every case sets and returns the list's own item for the
  // test to fill in.
  TMyScanResult& add(TTarvexMainType mainType, TTarvexFixType fixType, TMyScanResultStatus status) {
    TMyScanResult& item = list.Add();
    item.FMainType = mainType;
    item.FFixType = fixType;
    item.FStatus = status;
    return item;
  }

  test::TempDir dir;
  platform::DriveMap drives;
  TMyScanResultsList list;
  const std::chrono::system_clock::time_point written =
      std::chrono::system_clock::from_time_t(1236686400);  // 2009-03-10 12:00:00 UTC
};

// Each item writes a header, its location, property lines for file items, and a blank line.
TEST_F(TextReport, FourLinesAnItemThenTheFileList) {
  TMyScanResult& key = add(mtTarvex, ftRegistryKey, srsNone);
  key.FProduct = "Evil Toolbar";
  key.FUsage = "Toolbar";
  key.FCount = " (2 values)";
  key.FRuleIDText = "0A1B2C3D";
  key.FRootKey = platform::RegRoot::LocalMachine;
  key.FKey = "\\SOFTWARE\\Evil\\";
  key.FValue = "Bar";
  TMyScanResult& file = add(mtTarvex, ftFile, srsDone);
  file.FProduct = "Evil Toolbar";
  file.FUsage = " File";
  file.FPath = "c:\\windows\\";
  file.FFilename = "EVIL.EXE";
  // gone.exe does not exist, so the reader gives size 0 and the unreadable MD5 with no date lines.
  TMyScanResult& gone = add(mtUsageTracking, ftMoveFile, srsError);
  gone.FProduct = "Tracks";
  gone.FUsage = "Moved";
  gone.FPath = "C:\\";
  gone.FFilename = "gone.exe";
  // The CR LF in the usage becomes two replacement characters, so it cannot start a line that
  // looks like another item. A directory gets no property lines.
  TMyScanResult& injected = add(mtSystemInternals, ftDirectory, srsNone);
  injected.FProduct = "Internals";
  injected.FUsage = "line\r\nEvil Toolbar: fake (File, fixed)";
  injected.FPath = "C:\\WINDOWS\\";
  // The status item has no location, so its location line is just two spaces.
  TMyScanResult& status = add(mtStatus, ftStatus, srsDone);
  status.FProduct = "Clean";
  status.FUsage = "No threats";

  ReportOptions options;
  options.fileProperties = readerOver(drives);
  const auto lines = list.ExportResults(ReportFormat::Text, options);
  // The filedate line shows the pinned write time as Unix seconds, and filedatetext shows it as
  // local date text.
  const std::string seconds = std::to_string(unixSeconds(written));
  const std::vector<std::string> expected = {
      "Evil Toolbar: [TVI $0A1B2C3D] Toolbar  (2 values) (Registry key, nothing done)",
      "  HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil\\Bar",
      "",
      "Evil Toolbar:  File (File, fixed)",
      "  c:\\windows\\EVIL.EXE",
      "  Properties.size=7",
      "  Properties.md5=" + rules::md5UpperHex("MZ evil"),
      "  Properties.filedate=" + seconds,
      "  Properties.filedatetext=" + localDateTimeText(written),
      "",
      "Tracks: Moved (Move file, fixing failed)",
      "  C:\\gone.exe",
      "  Properties.size=0",
      "  Properties.md5=D41D8CD98F00B204E9800998ECF8427E",
      "",
      "Internals: line\uFFFD\uFFFDEvil Toolbar: fake (File, fixed) (Directory, nothing done)",
      "  C:\\WINDOWS\\",
      "",
      "Clean: No threats (Status)",
      "  ",
      "",
      "",
      "--- Tarvex & Kolvane version: 1.6.2  (build: 20090310) ---",
      "",
      "",
  };
  EXPECT_EQ(lines, expected);
}

// The reader throws for the first item. That item loses only its property lines, and the next one
// still gets them.
TEST_F(TextReport, AFailingReaderDropsOnlyThatItemsProperties) {
  // With no path set, both the location and the reader's argument are the bare file name.
  add(mtTarvex, ftReplaceFile, srsNone).FFilename = "locked.exe";
  add(mtTarvex, ftFile, srsNone).FFilename = "fine.exe";
  ReportOptions options;
  options.fileProperties = [](std::string_view path) -> ReportFileProperties {
    if (path == "locked.exe") throw std::runtime_error("sharing violation");
    return {1, "AB", std::nullopt};
  };
  const auto lines = list.ExportResults(ReportFormat::Text, options);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
            (std::vector<std::string>{":  (Replace file, nothing done)", "  locked.exe", "",
                                      ":  (File, nothing done)", "  fine.exe", "  Properties.size=1",
                                      "  Properties.md5=AB", ""}));
}

// Saving rewrites the file whole, with CR LF after every line, and creates the missing Logs
// folder. Afterward the folder holds only that file, with no temporary or backup copy left.
TEST(ReportSave, ReplacesTheFileWholeWithCrLfLines) {
  test::TempDir dir;
  const fs::path file = dir.path() / "Logs" / "TarvexKV.Results.txt";
  saveReportFile(file, {"old"});
  saveReportFile(file, {"first", "", "last"});
  EXPECT_EQ(platform::host::readWholeFile(file), "first\r\n\r\nlast\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
  // The clipboard text joins lines with CR LF but puts no line break after the last line.
  EXPECT_EQ(reportClipboardText({"first", "", "last"}), "first\r\n\r\nlast");

  // A folder in the way: the error names the file, nothing is left behind.
  fs::create_directories(dir.path() / "taken.xml");
  // A folder at the target path makes the save throw FileWriteError and leaves the folder as it
  // was.
  EXPECT_THROW(saveReportFile(dir.path() / "taken.xml", {"x"}), platform::FileWriteError);
  EXPECT_TRUE(fs::is_directory(dir.path() / "taken.xml"));
}

}  // namespace
}  // namespace kv::scan
