// The two component libraries: loaded from the program folder by their
// mapped names, every export found by name, and the program's own answers
// when a library or an export is missing.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/file_ops.h"
#include "platform/windows_target.h"
#include "rules/component_abi.h"
#include "rules/component_advcheck.h"
#include "rules/component_file_names.h"
#include "rules/component_tools.h"
#include "rules/placeholder_builder.h"
#include "rules/placeholder_expansion.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {
namespace fs = std::filesystem;

// Program folder set by the build. The tests that need the component libraries load them from
// here, while the fallback tests use an empty temporary folder.
const fs::path kProgram = KV_PROGRAM_DIR;

TEST(ComponentNames, MapInOnePlace) {
  struct Case {
    const char* windows;
    const char* host;
  };
  // The extension is matched without regard to case. .dll becomes lib…so, .exe is dropped, other
  // names pass unchanged, and a bare ".dll" with no stem stays as it is.
  const Case cases[] = {
      {"kelvra.dll", "libkelvra.so"}, {"fileprobe.DLL", "libfileprobe.so"}, {"KVUpdate.exe", "KVUpdate"},
      {"KVShred.EXE", "KVShred"},     {"Default.ini", "Default.ini"},       {".dll", ".dll"},
  };
  for (const Case& c : cases) EXPECT_EQ(hostFileName(c.windows), c.host) << c.windows;
}

// An empty folder leaves both libraries unloaded, so each call takes the program's own answer.
// SolveEnv returns the text unchanged, SolveEnvMulti gives no list, CompareFilenames compares with
// case, and the actions report false so the caller acts itself. RASInstalled is only called, to
// show it runs without the library.
TEST(Components, WithoutTheLibrariesTheProgramAnswersItself) {
  test::TempDir empty;
  TTVXToolsLibrary tools(empty.path());
  EXPECT_FALSE(tools.Loaded());
  EXPECT_NE(tools.Problem().find("libkelvra.so"), std::string::npos) << tools.Problem();
  EXPECT_EQ(tools.SolveEnv("<$WINDIR>\\x.exe"), "<$WINDIR>\\x.exe");
  EXPECT_FALSE(tools.SolveEnvMulti("<$PROGRAMFILES>\\x.exe")) << "NTFile finds nothing";
  EXPECT_TRUE(tools.CompareFilenames("C:\\Bad\\Toolbar.dll", "Toolbar"));
  EXPECT_FALSE(tools.CompareFilenames("C:\\Bad\\Toolbar.dll", "toolbar")) << "case-sensitive without the component";
  EXPECT_FALSE(tools.CheckWinsockAndClean("Provider", "file.dll", 0, false));
  EXPECT_FALSE(tools.SetDriveMap(platform::DriveMap()));
  EXPECT_FALSE(tools.MyDeleteFile("C:\\x")) << "the caller deletes by itself";
  EXPECT_FALSE(tools.ShredFile(3, "C:\\x"));
  EXPECT_FALSE(tools.CompatibilityCheckEx("warning"));
  tools.RASInstalled();

  // Without its library the advanced check never passes, and the environment text is absent rather
  // than empty.
  const TTVXAdvCheckLibrary advanced(empty.path());
  EXPECT_FALSE(advanced.Loaded());
  EXPECT_FALSE(advanced.AdvancedCheck("", "size=1"));
  EXPECT_FALSE(advanced.EnvironmentText());
}

TEST(Components, WithoutTheToolsLibraryTheProgramExpandsWithItsTables) {
  test::TempDir empty;
  TTVXToolsLibrary tools(empty.path());
  PlaceholderTables tables;
  tables.addSingle("<$WINDIR>", "C:\\Windows");
  tables.addMulti("<$WINDIR>", "C:\\Windows");
  // SetLocationTables reports false because no component accepts the tables. Yet the next SolveEnv
  // expands <$WINDIR> from them, so the object keeps them for its own expansion.
  EXPECT_FALSE(tools.SetLocationTables(tables)) << "nobody to take them";
  EXPECT_EQ(tools.SolveEnv("<$WINDIR>\\x.exe"), "C:\\Windows\\x.exe");
  EXPECT_FALSE(tools.SolveEnvMulti("<$WINDIR>\\x.exe")) << "NTFile finds nothing";
}

// Each export is looked up by name in the loaded library.
TEST(Components, WithTheLibrariesEveryExportResolves) {
  const TTVXToolsLibrary tools(kProgram);
  ASSERT_TRUE(tools.Loaded()) << tools.Problem();
  for (const char* name : {"PreparePathSolvePE", "SetLocationTables", "SetDriveMap", "SolveEnv", "SolveEnvMulti", "CompareFilenames", "CheckWinsockAndClean",
                           "MyDeleteFile", "ShredFile", "RASInstalled", "CompatibilityCheckEx", "RandomName",
                           "RandomUniqueName", "WinSockCorrupted", "FixWinSock", "GetFlagNumber", "SetDebugMode",
                           "FreeString"}) {
    EXPECT_TRUE(tools.Has(name)) << name;
  }
  const TTVXAdvCheckLibrary advanced(kProgram);
  ASSERT_TRUE(advanced.Loaded()) << advanced.Problem();
  for (const char* name : {"AdvancedCheck", "GetEnvironmentSize", "GetEnvironmentText", "AdvancedCheckEx",
                           "SetMBoxHandle", "GetMD5CacheCount", "GetMD5CacheItem", "GetFileMD5", "FreeString"}) {
    EXPECT_TRUE(advanced.Has(name)) << name;
  }
}

TEST(Components, TheToolsComponentAnswers) {
  const TTVXToolsLibrary tools(kProgram);
  ASSERT_TRUE(tools.Loaded()) << tools.Problem();
  EXPECT_EQ(tools.SolveEnv("C:\\plain\\path.exe"), "C:\\plain\\path.exe");
  EXPECT_EQ(tools.SolveEnvMulti("C:\\plain\\path.exe"), std::vector<std::string>{"C:\\plain\\path.exe"});
  // With the component loaded the comparison ignores case, unlike the fallback above, where
  // "toolbar" did not match.
  EXPECT_TRUE(tools.CompareFilenames("C:\\Bad\\Toolbar.dll", "TOOLBAR"));
  EXPECT_FALSE(tools.CompareFilenames("C:\\Bad\\Toolbar.dll", "Helper"));
  EXPECT_EQ(tools.CompatibilityCheckEx("warning"), false);
}

// The file exports take the target's Windows paths over the drive map the
// program hands over.
TEST(Components, TheToolsComponentRemovesFilesByWindowsPath) {
  test::TempDir dir;
  TTVXToolsLibrary tools(kProgram);
  ASSERT_TRUE(tools.Loaded()) << tools.Problem();
  platform::DriveMap drives;
  drives.map('C', dir.path());
  const platform::FileOps files(drives);
  const fs::path victim = dir.path() / "Tracks.dat";
  const auto write = [&](std::string_view content) { std::ofstream(victim, std::ios::binary) << content; };

  // With an empty drive map no Windows path resolves, so neither delete nor shred touches the
  // file, although it exists on the host.
  ASSERT_TRUE(tools.SetDriveMap(platform::DriveMap()));
  write("private usage track");
  EXPECT_EQ(tools.MyDeleteFile("C:\\tracks.dat"), false) << "no drive is mapped";
  EXPECT_FALSE(tools.ShredFile(3, "C:\\tracks.dat"));
  EXPECT_TRUE(fs::exists(victim));

  ASSERT_TRUE(tools.SetDriveMap(drives));
  // ShredFile refuses a stream path. MyDeleteFile removes the stream, taking its name in another
  // case and with the :$DATA suffix. Shredding the file itself then removes it, and a second shred
  // fails.
  ASSERT_TRUE(files.writeStream("C:\\tracks.dat:evil", {'x'}).ok());
  EXPECT_FALSE(tools.ShredFile(3, "C:\\tracks.dat:evil")) << "a stream is not the file's data";
  EXPECT_EQ(tools.MyDeleteFile("C:\\TRACKS.DAT:evil:$DATA"), true);
  EXPECT_TRUE(files.listStreams("C:\\tracks.dat").value().empty());
  EXPECT_TRUE(tools.ShredFile(3, "C:\\TRACKS.dat"));
  EXPECT_FALSE(fs::exists(victim));
  EXPECT_FALSE(tools.ShredFile(3, "C:\\tracks.dat"));

  write("x");
  // Read-only and system attributes do not stop MyDeleteFile, and unlike ShredFile it reports true
  // for a file already gone.
  ASSERT_TRUE(files.setAttributes("C:\\tracks.dat",
                                  platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_SYSTEM).ok());
  EXPECT_EQ(tools.MyDeleteFile("C:\\tracks.dat"), true);
  EXPECT_FALSE(fs::exists(victim));
  EXPECT_EQ(tools.MyDeleteFile("C:\\tracks.dat"), true) << "a file already gone counts as deleted";

  const fs::path outside = dir.path() / "outside.txt";
  std::ofstream(outside) << "keep";
  // The target path is now a link to a host file; shredding fails and the linked file keeps its
  // text.
  fs::create_symlink(outside, victim);
  EXPECT_FALSE(tools.ShredFile(3, "C:\\tracks.dat")) << "a link is not followed";
  std::string kept;
  std::ifstream(outside) >> kept;
  EXPECT_EQ(kept, "keep");
}

// A free name in a folder of the target, taken as Windows compares names.
TEST(Components, TheToolsComponentFindsAFreeNameInAFolderOfTheTarget) {
  test::TempDir dir;
  TTVXToolsLibrary tools(kProgram);
  ASSERT_TRUE(tools.Loaded()) << tools.Problem();
  // Calls the raw export and passes its string to TakeString, giving a value that tests false when
  // no name is found.
  const auto uniqueName = [&](const char* folder, int length) {
    return tools.TakeString(tools.Get<abi::RandomUniqueNameFn>("RandomUniqueName")(folder, length));
  };
  fs::create_directories(dir.path() / "Temp");
  platform::DriveMap drives;
  drives.map('C', dir.path());

  ASSERT_TRUE(tools.SetDriveMap(platform::DriveMap()));
  EXPECT_FALSE(uniqueName("C:\\Temp", 8)) << "no drive is mapped";

  ASSERT_TRUE(tools.SetDriveMap(drives));
  // "TEMP" finds the folder "Temp", as Windows compares names.
  const auto name = uniqueName("C:\\TEMP", 8);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->size(), 8u);
  EXPECT_FALSE(fs::exists(dir.path() / "Temp" / *name));
  // Every one-character name taken, in the other case.
  for (char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
    std::ofstream(dir.path() / "Temp" / std::string(1, c)) << "x";
  // With every one-character name over these letters and digits taken, no length-1 name is free,
  // while length 2 still finds one.
  EXPECT_FALSE(uniqueName("C:\\Temp\\", 1));
  EXPECT_TRUE(uniqueName("C:\\Temp\\", 2));
}

// A 64-bit installation with two users on C: and an XP one on D:.
TEST(Components, TheToolsComponentExpandsLikeTheProgram) {
  test::TempDir dir;
  test::copyBuiltInstallation(test::imageDescription("shellfolders"), dir.path() / "C");
  test::copyBuiltInstallation(test::imageDescription("xp32"), dir.path() / "D");
  // C is the target and D is mounted as another installation, so the tables hold a Windows folder
  // for each.
  platform::WindowsTarget target({dir.path() / "C", {{'D', dir.path() / "D"}}, "", dir.path() / "copies"});
  target.mountOtherInstallations();
  const PlaceholderTables tables = buildPlaceholderTables(target);

  TTVXToolsLibrary tools(kProgram);
  ASSERT_TRUE(tools.Loaded()) << tools.Problem();
  ASSERT_TRUE(tools.SetLocationTables(tables));
  EXPECT_EQ(tools.SolveEnv("<$WINDIR>"), "C:\\Windows");
  EXPECT_EQ(tools.SolveEnvMulti("<$WINDIR>"), (std::vector<std::string>{"C:\\Windows", "D:\\WINDOWS"}));
  for (const char* text : {"<$PROGRAMFILES>\\Bad\\bad.dll", "<$APPDATA>\\x.exe", "<$FIXEDDRIVES>\\<$APPDATA>",
                           "<regexpr>^<$WINDIR>\\\\x\\.exe$", "Data=<regexpr><$SYSDIR>", "<$COMMONMUSIC>\\x.mp3",
                           "<$LOCALSETTINGS>\\x", "<$UNKNOWN>\\x", "C:\\plain\\path.exe"}) {
    // The component must match the program's own expansion, including regular-expression texts, an
    // unknown placeholder and a plain path.
    EXPECT_EQ(tools.SolveEnv(text), expandPlaceholdersSingle(tables, text)) << text;
    EXPECT_EQ(tools.SolveEnvMulti(text), expandPlaceholdersMulti(tables, text)) << text;
  }

  // The component refuses a malformed text and keeps the tables it has.
  const auto set = tools.Get<abi::SetLocationTablesFn>("SetLocationTables");
  // The raw export takes the tables as text and returns 0 both for a text it refuses and for null;
  // the earlier tables stay in force.
  EXPECT_EQ(set("[Single]\nWINDIR=D:\\Windows\n"), 0);
  EXPECT_EQ(set(nullptr), 0);
  EXPECT_EQ(tools.SolveEnv("<$WINDIR>"), "C:\\Windows");
}

TEST(Components, TheAdvancedCheckComponentAnswers) {
  const TTVXAdvCheckLibrary advanced(kProgram);
  ASSERT_TRUE(advanced.Loaded()) << advanced.Problem();
  // Empty file and check text pass. Once loaded, the environment text is empty rather than absent.
  EXPECT_EQ(advanced.AdvancedCheck("", ""), true);
  EXPECT_EQ(advanced.AdvancedCheck("C:\\x.exe", "size=10"), false) << "an unevaluated keyword never passes";
  EXPECT_EQ(advanced.EnvironmentText(), "");
}

TEST(Components, AMissingAdvancedCheckExportIsAMissingComponent) {
  test::TempDir dir;
  // The tools library has every export but AdvancedCheck.
  fs::copy_file(kProgram / hostFileName(kToolsComponent), dir.path() / hostFileName(kAdvCheckComponent));
  const TTVXAdvCheckLibrary advanced(dir.path());
  EXPECT_FALSE(advanced.Loaded());
  EXPECT_NE(advanced.Problem().find("AdvancedCheck"), std::string::npos) << advanced.Problem();
  EXPECT_FALSE(advanced.Has("FreeString"));
  EXPECT_FALSE(advanced.AdvancedCheck("", ""));
}

}  // namespace
}  // namespace kv::rules
