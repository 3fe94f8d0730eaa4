// What "Jump to location" and "Open with user defined application" decide to
// start for registry, file and folder results, over a small drive of real
// folders; and the texts the status bar shows of a running scan.
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "core/launch_plan.h"
#include "config/messages.h"
#include "core/scan_progress_text.h"
#include "platform/drive_map.h"
#include "scan/scan_thread.h"
#include "support/temp_dir.h"

namespace kv::test {
namespace {
namespace fs = std::filesystem;

// Builds a minimal result of the Tarvex main type with just a fix type, a folder path and a file
// name.
scan::TMyScanResult result(scan::TTarvexFixType type, std::string path, std::string filename = {}) {
  scan::TMyScanResult item;
  item.FFixType = type;
  item.FMainType = scan::mtTarvex;
  item.FPath = std::move(path);
  item.FFilename = std::move(filename);
  return item;
}

// Registry results all sit under HKLM\SOFTWARE\FunBar. With an empty value the full key ends in a
// backslash, which is the argument the "registry key" case expects.
scan::TMyScanResult registryResult(std::string value) {
  scan::TMyScanResult item = result(scan::ftRegistryKey, {});
  item.FRootKey = platform::RegRoot::LocalMachine;
  item.FKey = "\\SOFTWARE\\FunBar";
  item.FValue = std::move(value);
  item.FFullKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar\\" + item.FValue;
  return item;
}

TEST(LaunchPlanTest, EachKindOfLocationGoesWhereItCanBeShown) {
  const TempDir dir;
  const fs::path drive = dir.path() / "c";
  const fs::path funBar = drive / "Program Files (x86)" / "FunBar";
  // The folder and funbar.exe exist on disk so that the planner's existence checks find them.
  // Drive C is mapped onto the temporary folder.
  fs::create_directories(funBar);
  std::ofstream(funBar / "funbar.exe") << "MZ";
  platform::DriveMap drives;
  drives.map('C', drive);

  // off names every program but enables none, on names and enables all of them, and
  // onWithoutPrograms enables all but names none.
  core::HelperPrograms off;
  off.registry = "/opt/regview";
  off.files = "/opt/view";
  off.folders = "/opt/browse";
  core::HelperPrograms on = off;
  on.useRegistry = on.useFiles = on.useFolders = true;
  core::HelperPrograms onWithoutPrograms;
  onWithoutPrograms.useRegistry = onWithoutPrograms.useFiles = onWithoutPrograms.useFolders = true;

  using core::LaunchKind;
  struct Case {
    const char* what;
    scan::TMyScanResult item;
    // helperVariant selects "Open with user defined application" instead of "Jump to location".
    bool helperVariant;
    core::HelperPrograms helpers;
    LaunchKind kind;
    fs::path folder;
    fs::path program;
    std::string argument;
  };
  // Registry items are told, not opened, unless an enabled and named program can take the full
  // key. Files open their folder, resolved in any letter case to the real names on disk. A file
  // that is gone still opens its folder, but cannot go to the user's program. A folder opens its
  // parent, or is itself the argument to the user's program. A redirected host plans nothing.
  const std::vector<Case> cases{
      {"registry value", registryResult("Partner"), false, on, LaunchKind::TellLocation, {}, {}, {}},
      {"registry key, own program", registryResult(""), true, on, LaunchKind::StartHelper, {}, "/opt/regview",
       "HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar\\"},
      {"registry value, own program off", registryResult("Partner"), true, off, LaunchKind::TellLocation, {}, {}, {}},
      {"registry value, own program not named", registryResult("Partner"), true, onWithoutPrograms,
       LaunchKind::TellLocation, {}, {}, {}},
      {"file", result(scan::ftFile, "C:\\Program Files (x86)\\FunBar\\", "funbar.exe"), false, on,
       LaunchKind::OpenFolder, funBar, {}, {}},
      {"file in other letter case, own program", result(scan::ftFile, "c:\\PROGRAM FILES (X86)\\funbar\\", "FUNBAR.EXE"),
       true, on, LaunchKind::StartHelper, {}, "/opt/view", (funBar / "funbar.exe").string()},
      {"file to move, own program off", result(scan::ftMoveFile, "C:\\Program Files (x86)\\FunBar\\", "funbar.exe"),
       true, off, LaunchKind::OpenFolder, funBar, {}, {}},
      {"file already gone", result(scan::ftFile, "C:\\Program Files (x86)\\FunBar\\", "gone.dll"), false, on,
       LaunchKind::OpenFolder, funBar, {}, {}},
      {"file already gone, own program", result(scan::ftFile, "C:\\Program Files (x86)\\FunBar\\", "gone.dll"), true,
       on, LaunchKind::Unavailable, {}, {}, {}},
      {"file on an unmapped drive", result(scan::ftFile, "Q:\\Tools\\", "x.exe"), false, on, LaunchKind::Unavailable,
       {}, {}, {}},
      {"folder", result(scan::ftDirectory, "C:\\Program Files (x86)\\FunBar\\"), false, on, LaunchKind::OpenFolder,
       drive / "Program Files (x86)", {}, {}},
      {"folder, own program", result(scan::ftDirectory, "C:\\Program Files (x86)\\FunBar\\"), true, on,
       LaunchKind::StartHelper, {}, "/opt/browse", funBar.string()},
      {"redirected host", result(scan::ftHostRedirect, {}), true, on, LaunchKind::None, {}, {}, {}},
  };
  for (const Case& c : cases) {
    const core::LaunchPlan plan = core::planLaunch(c.item, c.helperVariant, c.helpers, drives);
    EXPECT_EQ(plan.kind, c.kind) << c.what;
    EXPECT_EQ(plan.folder, c.folder) << c.what;
    EXPECT_EQ(plan.program, c.program) << c.what;
    EXPECT_EQ(plan.argument, c.argument) << c.what;
  }
  // The told location is the full key including the value name.
  EXPECT_EQ(core::planLaunch(registryResult("Partner"), false, on, drives).location,
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar\\Partner");
}

TEST(ScanProgressTextTest, TimeLeftAndStatusLine) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Negative and infinite times show 00:00. Minutes run on to 60:00 at 3600 s, while 3725 s (1 h 2
  // min 5 s) shows hours as "1: 02:05".
  for (const Case& c : {Case{-5, "00:00"}, Case{59.4, "00:59"}, Case{3599, "59:59"}, Case{3600, "60:00"},
                        Case{3725, "1: 02:05"}, Case{std::numeric_limits<double>::infinity(), "00:00"}})
    EXPECT_EQ(core::remainingTimeText(c.seconds), c.text) << c.seconds;

  // The status line is the phase's message, then the current/total count and the item name. With
  // the last flag set, the id follows after "; $".
  EXPECT_EQ(core::scanStatusText(scan::kPhaseSpyware, 3, 29, "FunBar", "0000002A", false),
            config::Message("Progress1") + " (3/29: FunBar)");
  EXPECT_EQ(core::scanStatusText(scan::kPhaseSpyware, 3, 29, "FunBar", "0000002A", true),
            config::Message("Progress1") + " (3/29: FunBar; $0000002A)");
  // The usage-tracks phase shows its message without details, and the ended phase shows nothing.
  EXPECT_EQ(core::scanStatusText(scan::kPhaseUsageTracks, 0, 0, "", "", true), config::Message("Progress3"));
  EXPECT_EQ(core::scanStatusText(scan::kPhaseEnded, 3, 29, "FunBar", "", false), "");
  // A zero total gives 0, 1 of 3 gives 33 with the fraction dropped, and a count above the total
  // is capped at 100.
  EXPECT_EQ(core::progressPercent(3, 0), 0);
  EXPECT_EQ(core::progressPercent(1, 3), 33);
  EXPECT_EQ(core::progressPercent(40, 29), 100);
}

}  // namespace
}  // namespace kv::test
