// The program's file list appended to the reports: which files of a real
// program folder it names, and the in-use marks of the checked rule files.
#include <gtest/gtest.h>

#include "platform/host_files.h"
#include "rules/file_set_list.h"
#include "rules/include_file_list.h"
#include "scan/report_file_list.h"
#include "support/temp_dir.h"

namespace kv::scan {
namespace {
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The rule files placed in the Includes folder are copied from the test data catalogue.
const fs::path kCatalogue = fs::path(KV_TEST_DATA) / "rules" / "catalogue";

// Builds a program folder with programs, libraries, a settings file, a lock file, rule files and
// plugins. Every file gets the same write time, so every list line carries the same date text.
class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path root = dir.path();
    file(root / "tarvexkv", fs::perms::owner_all);
    file(root / "KVUpdate", fs::perms::owner_all | fs::perms::others_exec);
    file(root / "libkelvra.so", fs::perms::owner_all);
    // libfileprobe.so has no execute bit yet is listed, while Default.ini and .tarvexkv.lock are
    // left out of the list.
    file(root / "libfileprobe.so", fs::perms::owner_read | fs::perms::owner_write);
    file(root / "Default.ini", fs::perms::owner_read | fs::perms::owner_write);
    file(root / ".tarvexkv.lock", fs::perms::owner_all);
    fs::create_directories(root / "Includes");
    // These are real rule files because the catalogue loads them. Hosts.tvs and notes.txt never
    // appear in the list.
    for (const char* name : {"Extra.tvi", "Tarvexs.tvi", "Tracks.uti"}) {
      fs::copy_file(kCatalogue / name, root / "Includes" / name);
      fs::last_write_time(root / "Includes" / name, fs::file_time_type::clock::from_sys(written));
    }
    file(root / "Includes" / "Hosts.tvs", fs::perms::owner_read);
    file(root / "Includes" / "notes.txt", fs::perms::owner_read);
    fs::create_directories(root / "Plugins");
    file(root / "Plugins" / "sample.so", fs::perms::owner_all);
    file(root / "Plugins" / "readme.txt", fs::perms::owner_read);
    // The version "1.6.2" and the build "20090310" appear in the text header.
    parameters = {"Tarvex - Kolvane", "1.6.2", "", "20090310", root};

    // The rule files as the file-set list has them: Extra.tvi unchecked by
    // the user, Tracks.uti unchecked by default.
    catalogue.Load(root / "Includes");
    // The list is rebuilt from the catalogue, and then the restored state unchecks Extra.tvi.
    // Tracks.uti is unchecked by default, so Tarvexs.tvi is the only used rule file.
    fileSets.rebuild(catalogue.List(), "English");
    rules::FileSetState state;
    state.marks.emplace("Extra.tvi", false);
    fileSets.restoreState(state);
  }

  // The file is written before its permissions are set, since some files end up read-only; the
  // write time is set last.
  void file(const fs::path& path, fs::perms perms) {
    platform::host::writeWholeFile(path, "x");
    fs::permissions(path, perms);
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(written));
  }

  test::TempDir dir;
  const std::chrono::system_clock::time_point written = std::chrono::system_clock::from_time_t(1236686400);
  // The expected date comes from the same local-date function, so the expectations hold in any
  // time zone.
  const std::string date = localDateText(written);
  TMyExportParameters parameters;
  rules::TIncludeFileManager catalogue;
  rules::FileSetList fileSets;
};

TEST_F(ProgramFolder, TextListNamesEachGroupAndMarksTheCheckedRuleFiles) {
  const Strings used = usedRuleFiles(fileSets);
  EXPECT_EQ(used, Strings{"Tarvexs.tvi"});
  Strings output = {"report"};
  // The text list follows a blank line and the header, then lists the main folder, Includes and
  // Plugins. Programs come before libraries, the used rule file gets " (*)", and a blank line ends
  // the list.
  AppendFileList(output, used, ReportFormat::Text, parameters, true);
  EXPECT_EQ(output, (Strings{
                        "report",
                        "",
                        "--- Tarvex - Kolvane version: 1.6.2  (build: 20090310) ---",
                        "",
                        date + " KVUpdate",
                        date + " tarvexkv",
                        date + " libfileprobe.so",
                        date + " libkelvra.so",
                        date + " Includes/Extra.tvi",
                        date + " Includes/Tarvexs.tvi (*)",
                        date + " Includes/Tracks.uti",
                        date + " Plugins/sample.so",
                        "",
                    }));
}

TEST_F(ProgramFolder, HtmlAndXmlMarksAndRowClassesPerGroup) {
  Strings html = {"report"};
  // With false the rows go before the existing lines, five lines per file, so "report" ends up
  // last. The upper-case "TARVEXS.TVI" still marks Tarvexs.tvi.
  AppendFileList(html, {"TARVEXS.TVI"}, ReportFormat::Html, parameters, false);
  ASSERT_EQ(html.size(), 8u * 5 + 2);
  EXPECT_EQ(html.back(), "report");
  const auto row = [&](std::size_t index) { return Strings(html.begin() + 5 * index, html.begin() + 5 * index + 5); };
  EXPECT_EQ(row(1), (Strings{"<tr>", R"(  <td class="c2" align="left">tarvexkv</td>)",
                             R"(  <td class="c2" align="right">)" + date + "</td>",
                             R"(  <td class="c2" align="left"></td>)", "</tr>"}));
  EXPECT_EQ(row(2)[1], R"(  <td class="c1" align="left">libfileprobe.so</td>)");
  EXPECT_EQ(row(4)[1], R"(  <td class="c1" align="left">Includes/Extra.tvi</td>)");
  // The in-use mark "(*)" sits in the third cell of the row.
  EXPECT_EQ(row(5)[3], R"(  <td class="c2" align="left">(*)</td>)");
  EXPECT_EQ(row(6)[3], R"(  <td class="c1" align="left"></td>)");
  EXPECT_EQ(row(7)[1], R"(  <td class="c1" align="left">Plugins/sample.so</td>)");

  Strings xml;
  AppendFileList(xml, {"Tarvexs.tvi"}, ReportFormat::Xml, parameters, true);
  // With true the XML rows start at index 0, four lines per file, so Tarvexs.tvi, the sixth file,
  // starts at index 20.
  ASSERT_EQ(xml.size(), 8u * 4 + 1);
  EXPECT_EQ(Strings(xml.begin() + 20, xml.begin() + 24),
            (Strings{"<update_file>", R"(  <location inuse="TRUE">Includes/Tarvexs.tvi</location>)",
                     R"(  <age linuxdate=")" + std::to_string(packedFileDate(written)) + R"(">)" + date + "</age>",
                     "</update_file>"}));
  EXPECT_EQ(xml[17], "  <location>Includes/Extra.tvi</location>");
}

TEST(FileListLines, WriteAVersionWhereAFileHasOne) {
  const auto when = std::chrono::system_clock::from_time_t(1236686400);
  const std::vector<std::vector<ProgramFile>> groups = {{{"Plugins/", "a&b.so", "1.6.2.0", when, false}}};
  const TMyExportParameters parameters;
  // Index 3 is the first file line, after the blank line, the header and a second blank line; a
  // file's version follows its name in parentheses.
  EXPECT_EQ(fileListLines(groups, ReportFormat::Text, parameters)[3],
            localDateText(when) + " Plugins/a&b.so (1.6.2.0)");
  // HTML escapes "&" in the file name as "&amp;", and XML writes the version as its own element.
  EXPECT_EQ(fileListLines(groups, ReportFormat::Html, parameters)[1],
            R"(  <td class="c1" align="left">Plugins/a&amp;b.so</td>)");
  EXPECT_EQ(fileListLines(groups, ReportFormat::Xml, parameters)[3], "  <version>1.6.2.0</version>");
}

}  // namespace
}  // namespace kv::scan
