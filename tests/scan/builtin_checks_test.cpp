// The built-in checks over the "builtins" installation: one known product
// per check, the usage tracks of the file dialogs, the office suite and the
// logs list, and the places nothing may report (drive roots, empty values,
// folders out of the user's AppData, shortcut targets off the target);
// then over the real user hive, compared with reglookup run on the same
// file, and fixed.
#include "scan/builtin_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "fix/fix_manager.h"
#include "platform/file_ops.h"
#include "platform/shell_link.h"
#include "support/built_installations.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::scan {
namespace {

namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegView;

constexpr const char* kAnnHive = "HKEY_USERS\\S-1-5-21-7000000001-7000000002-7000000003-1001";
constexpr const char* kBenHive = "HKEY_USERS\\S-1-5-21-7000000001-7000000002-7000000003-1002";
constexpr const char* kOpenSave = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU";

std::string fixName(TTarvexFixType type) {
  switch (type) {
    case ftFile: return "file";
    case ftReplaceFile: return "replace";
    case ftDirectory: return "folder";
    case ftBackupFile: return "backup";
    case ftRegistryKey: return "key";
    case ftRegistryValue: return "value";
    case ftRegistryChange: return "change";
    default: return "other";
  }
}

// A private copy of a built installation, opened after `plant` changed it.
class Target {
 public:
  explicit Target(const std::string& image, const std::function<void(const fs::path& drive)>& plant = {}) {
    kv::test::copyBuiltInstallation(kv::test::imageDescription(image), drive());
    if (plant) plant(drive());
    reopen();
  }
  fs::path drive() const { return dir_.path() / "C"; }
  fs::path work() const { return dir_.path(); }
  platform::WindowsTarget& target() { return *target_; }
  void reopen() {
    target_.reset();
    target_ = std::make_unique<platform::WindowsTarget>(platform::TargetOptions{drive(), {}, "", dir_.path() / "copies"});
  }

  // Runs one group; its results as "product | where | fix type" lines,
  // sorted, and the progress it made.
  std::vector<std::string> run(bool spyware, const UsageTrackSetup& setup = {}) {
    context_ = std::make_unique<ScanContext>(ScanContext{*target_, {}, results, {}, {}, {}, [](TMyScanResult&) { return true; }, {}});
    context_->scope.userHives = target_->registry().subkeys(RegRoot::Users, "");
    progress = 0;
    const int before = results.Count();
    const auto advance = [this](int n) { progress += n; };
    if (spyware)
      runBuiltInSpywareGroup(*context_, builtInFolders(*target_), advance);
    else
      runBuiltInUsageTrackGroup(*context_, setup, advance);
    std::vector<std::string> lines;
    for (int i = before; i < results.Count(); ++i) {
      const TMyScanResult& item = results.Items(i);
      lines.push_back(item.FProduct + " | " + item.FFullKey + " | " + fixName(item.FFixType) +
                      (item.FCount.empty() ? "" : " | " + item.FCount));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  TMyScanResultsList results;
  int progress = 0;

 private:
  kv::test::TempDir dir_;
  std::unique_ptr<platform::WindowsTarget> target_;
  std::unique_ptr<ScanContext> context_;
};

void writeLink(const fs::path& drive, const std::string& target) {
  platform::DriveMap drives;
  drives.map('C', drive);
  platform::ShellLink link;
  link.target = target;
  // Git keeps no empty folder, so the image has no desktop of its own.
  fs::create_directories(drive / "Users" / "Ann" / "Desktop");
  ASSERT_TRUE(platform::writeShellLinkFile(platform::FileOps(drives), "C:\\Users\\Ann\\Desktop\\Get Direct TV DSL.lnk", link, 1252));
}

TEST(BuiltInChecksTest, TheSpywareGroupFindsEachKnownProductWhereItLiesAndNothingElse) {
  Target installation("builtins", [](const fs::path& drive) { writeLink(drive, "C:\\Program Files\\Target\\tv.url"); });
  const std::vector<std::string> expected = {
      "Aureate | HKEY_CLASSES_ROOT\\CLSID\\{AAAAAAAA-0000-0000-0000-000000000001} | key",
      "Aureate | HKEY_CLASSES_ROOT\\CLSID\\{BBBBBBBB-0000-0000-0000-000000000002} | key",
      "Aureate | HKEY_CLASSES_ROOT\\Software\\Classes\\AdPlugin | key",
      "Aureate | HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\AdPlugin | key",
      "Aureate | HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper "
      "Objects\\{BBBBBBBB-0000-0000-0000-000000000002} | key",
      std::string("Aureate | ") + kAnnHive + "\\Software\\Netscape\\Netscape Navigator\\Automation Startup\\AdPlugin | value",
      "BDE Projector | C:\\Program Files\\BDE\\libs\\bdelib.dll | file",
      "BDE Projector | C:\\Program Files\\Projector\\ | folder",
      "BDE Projector | HKEY_LOCAL_MACHINE\\SOFTWARE\\Brilliant Digital Entertainment | key",
      std::string("BDE Projector | ") + kAnnHive + "\\SOFTWARE\\Brilliant Digital Entertainment | key",
      std::string("BDE Projector | ") + kBenHive + "\\SOFTWARE\\Brilliant Digital Entertainment | key",
      "Direct TV Icon | C:\\Program Files\\Target\\tv.url | file",
      "Direct TV Icon | C:\\Users\\Ann\\Desktop\\Get Direct TV DSL.lnk | file",
      "Download Accelerator Plus ads | C:\\Program Files\\DAP\\Ads | folder",
      "Download Accelerator Plus ads | C:\\Program Files\\DAP\\dap.gif | replace",
      // A default.gif of the stub's size is an advertisement like any GIF;
      // data.xml of another size is replaced. Each path is the folder and
      // the file's name.
      "Expedioware | C:\\Program Files\\FTP Works\\data\\banner.GIF | file",
      "Expedioware | C:\\Program Files\\FTP Works\\data\\data.xml | replace",
      "Expedioware | C:\\Program Files\\FTP Works\\data\\default.gif | file",
      "Gator | HKEY_LOCAL_MACHINE\\Software\\HeadLight\\GetRight\\Gator=0 | change",
      "Onflow | C:\\Program Files\\Onflow\\nponflow.dll | file",
      "webHancer | C:\\Program Files\\webHancer\\ | folder",
  };
  EXPECT_EQ(installation.run(true), expected);
  EXPECT_EQ(installation.progress, 29);
  for (int i = 0; i < installation.results.Count(); ++i) {
    const TMyScanResult& item = installation.results.Items(i);
    EXPECT_EQ(item.FMainType, mtTarvex);
    EXPECT_EQ(item.FFileset, "Spyware");
    EXPECT_TRUE(item.FChecked) << item.FFullKey;
  }
}

TEST(BuiltInChecksTest, StubFilesAndPlacesThatCouldHarmTheTargetGiveNoResult) {
  // Each case changes one thing of the installation; the line it names must
  // then be missing from the results.
  struct Case {
    const char* what;
    std::function<void(const fs::path& drive)> change;
    const char* gone;
    const char* comes = nullptr;  // a line that must be there instead
  };
  const auto setFile = [](const char* path, std::size_t size) {
    return [=](const fs::path& drive) { std::ofstream(drive / path, std::ios::binary) << std::string(size, 'x'); };
  };
  const auto link = [](const char* path, const fs::path& to) {
    return [=](const fs::path& drive) {
      fs::remove_all(drive / path);
      fs::create_directory_symlink(to, drive / path);
    };
  };
  const Case cases[] = {
      {"data.xml of the stub's size", setFile("Program Files/FTP Works/data/data.xml", 402), "data.xml"},
      {"default.gif of another size: data, not an advertisement", setFile("Program Files/FTP Works/data/default.gif", 10),
       "default.gif | file", "default.gif | replace"},
      {"dap.gif of the stub's size", setFile("Program Files/DAP/dap.gif", 252), "dap.gif"},
      {"an Ads folder with subfolders only",
       [](const fs::path& drive) {
         fs::remove(drive / "Program Files/DAP/Ads/ad1.jpg");
         fs::create_directory(drive / "Program Files/DAP/Ads/sub");
       },
       "DAP\\Ads"},
      {"a program folder that is a link", link("Program Files/webHancer", "/tmp"), "webHancer |"},
      {"a folder reached through a link", link("Program Files/FTP Works", "/tmp"), "FTP Works"},
      {"a shortcut target off the target", [](const fs::path& drive) { writeLink(drive, "D:\\tv.url"); }, "tv.url"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Target installation("builtins", c.change);
    const auto lines = installation.run(true);
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_EQ(line.find(c.gone), std::string::npos) << line;
    if (c.comes) {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.find(c.comes) != std::string::npos; }));
    }
    EXPECT_EQ(installation.progress, 29);
  }
}

TEST(BuiltInChecksTest, MachineFoldersThatAreEmptyRootsOrMissingAreNeverReported) {
  Target installation("builtins");
  platform::Registry& registry = installation.target().registry();
  for (const char* folder : {"", "C:\\", "C:", "C:\\Missing", "\\\\server\\share", "relative\\folder"}) {
    SCOPED_TRACE(folder);
    registry.setValue(RegRoot::LocalMachine, "\\SOFTWARE\\webHancer", {"BaseDir", platform::REG_SZ_T, platform::regStringData(folder)},
                      RegView::View32);
    registry.setValue(RegRoot::LocalMachine, "\\SOFTWARE\\Onflow",
                      {"Internet Explorer 5.00 - Plugins", platform::REG_SZ_T, platform::regStringData(folder)}, RegView::View32);
    for (const std::string& line : installation.run(true)) {
      EXPECT_EQ(line.rfind("webHancer", 0), std::string::npos) << line;
      EXPECT_EQ(line.rfind("Onflow", 0), std::string::npos) << line;
    }
  }
}

TEST(BuiltInChecksTest, UsageTracksCountTheDialogHistoryTheRecentFilesAndTheListedLogs) {
  Target installation("builtins");
  kv::test::TempDir program;
  fs::create_directories(program.path() / "Includes");
  std::ofstream(program.path() / "Includes/Logs.uts", std::ios::binary)
      << "// logs of the setup\r\nabc\r\nLogs\\setup.log\r\nLogs\\empty.log\r\nLogs\\missing.log\r\n"
         ":: Setup\r\nLogs\\setup.log\r\n..\\Program Files\\DAP\\dap.exe\r\n";
  const std::vector<std::string> expected = {
      // doc (2 files) + * (1); "kept" is kept, "empty" lowers the total by one.
      std::string("Common Dialogs | ") + kAnnHive + kOpenSave + "\\ | key |  (2 files)",
      "Log | C:\\Windows\\Logs\\setup.log | backup",
      "MS Office 9.0 | C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Office\\Recent\\ | folder |  (2 files)",
      "Setup | C:\\Windows\\Logs\\setup.log | backup |  (Logs\\setup.log)",
  };
  EXPECT_EQ(installation.run(false, {program.path(), {"KEPT"}}), expected);
  EXPECT_EQ(installation.progress, 3);
  for (int i = 0; i < installation.results.Count(); ++i) {
    EXPECT_EQ(installation.results.Items(i).FMainType, mtUsageTracking);
    EXPECT_EQ(installation.results.Items(i).FFileset, "Usage Tracks");
  }
  // Without the list the logs are not looked for.
  EXPECT_EQ(installation.run(false, {program.path() / "none", {}}).size(), 2u);
}

// reglookup's rows of `hive` below `path` ("/Software/..."), without the
// key times (a fix changes those of the keys it works in), run as a
// separate program; empty when the key is not there.
std::vector<std::string> reglookup(const fs::path& hive, const std::string& path = "/") {
  const auto result = kv::test::runCommand("reglookup -p '" + path + "' '" + hive.string() + "' 2>/dev/null");
  std::vector<std::string> rows;
  std::size_t at = 0;
  while (at < result.out.size()) {
    const std::size_t end = std::min(result.out.find('\n', at), result.out.size());
    std::string row = result.out.substr(at, end - at);
    at = end + 1;
    if (row.empty() || row.starts_with("PATH,")) continue;
    rows.push_back(row.substr(0, row.rfind(',')));
  }
  return rows;
}

constexpr const char* kVibranium = "S-1-5-21-7000000001-7000000002-7000000003-1001";
constexpr const char* kLookupOpenSave = "/Software/Microsoft/Windows/CurrentVersion/Explorer/ComDlg32/OpenSaveMRU";

TEST(BuiltInChecksTest, TheRealUserHiveGivesTheTracksReglookupShowsAndTheFixRemovesExactlyThem) {
  fs::path hive;
  Target installation("realhives", [&](const fs::path& drive) {
    hive = drive / "Users/vibranium/NTUSER.DAT";
    fs::copy_file(kv::test::realFixture("hives/NTUSER.DAT.xz", drive.parent_path()), hive,
                  fs::copy_options::overwrite_existing);
  });
  const std::string userHive = std::string("HKEY_USERS\\") + kVibranium;
  const auto fromUser = [&](const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
      if (line.find(userHive) != std::string::npos || line.find("vibranium") != std::string::npos) found.push_back(line);
    return found;
  };
  // A Windows 7 hive keeps its dialog history elsewhere and has no office
  // suite of that age: reglookup finds neither key, and neither do the checks.
  EXPECT_TRUE(reglookup(hive, kLookupOpenSave).empty());
  EXPECT_TRUE(reglookup(hive, "/Software/Microsoft/Office/9.0").empty());
  EXPECT_EQ(fromUser(installation.run(false)), std::vector<std::string>{});
  EXPECT_EQ(fromUser(installation.run(true)), std::vector<std::string>{});

  // Dialog history written into the real hive, one extension kept.
  platform::Registry& registry = installation.target().registry();
  const std::string key = std::string("\\") + kVibranium + kOpenSave;
  const std::map<std::string, std::vector<std::string>> history = {
      {"txt", {"MRUList", "a", "b", "c"}}, {"jpg", {"MRUList", "a"}}, {"kept", {"MRUList", "a", "b"}}};
  for (const auto& [extension, names] : history)
    for (const std::string& name : names)
      registry.setValue(RegRoot::Users, key + "\\" + extension,
                        {name, platform::REG_SZ_T, platform::regStringData("C:\\Users\\vibranium\\" + name)}, RegView::View32);
  registry.flush();
  const std::vector<std::string> before = reglookup(hive);
  ASSERT_FALSE(before.empty());

  // The count is what reglookup shows: each list's values but its order.
  int files = 0;
  for (const char* extension : {"txt", "jpg"}) {
    const auto rows = reglookup(hive, std::string(kLookupOpenSave) + "/" + extension);
    files += static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const std::string& row) {
               return row.find(",KEY,") == std::string::npos;
             })) - 1;
  }
  ASSERT_EQ(files, 4);
  installation.reopen();
  const auto found = fromUser(installation.run(false, {{}, {"kept"}}));
  ASSERT_EQ(found, std::vector<std::string>{"Common Dialogs | " + userHive + kOpenSave + "\\ | key |  (" + std::to_string(files) + " files)"});

  // The fix takes exactly the counted lists, and the hive read back by
  // reglookup differs from before in nothing else.
  TMyScanResult* track = nullptr;
  for (int i = 0; i < installation.results.Count(); ++i)
    if (installation.results.Items(i).FProduct == "Common Dialogs") track = &installation.results.Items(i);
  ASSERT_NE(track, nullptr);
  fix::TFixManager fixer({installation.target(), nullptr});
  fixer.SetKeepLists({"kept"}, {});
  track->FChecked = true;
  ASSERT_TRUE(fixer.FixItem(track, false, false)) << testing::PrintToString(fixer.TakeProblems());
  installation.target().registry().flush();
  std::vector<std::string> removed;
  const std::vector<std::string> after = reglookup(hive);
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(removed));
  std::vector<std::string> expected;
  for (const char* extension : {"jpg", "txt"}) {
    const std::string list = std::string(kLookupOpenSave) + "/" + extension;
    expected.push_back(list + ",KEY,");
    for (const std::string& name : history.at(extension))
      expected.push_back(list + "/" + name + ",SZ,C:\\Users\\vibranium\\" + name);
  }
  std::sort(removed.begin(), removed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
  EXPECT_EQ(after.size(), before.size() - expected.size());
}

}  // namespace
}  // namespace kv::scan
