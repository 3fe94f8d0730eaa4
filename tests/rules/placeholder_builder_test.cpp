// Placeholder tables built from installations of tests/data/images: a 64-bit
// Windows 7 with two users' shell folders on C: and an XP installation on D:
// beside it, and the XP one on its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/windows_target.h"
#include "rules/placeholder_builder.h"
#include "rules/placeholder_expansion.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Holds C and D side by side in one temporary directory, which lives as long as the Images object.
class Images {
 public:
  Images() {
    test::copyBuiltInstallation(test::imageDescription("shellfolders"), dir_.path() / "C");
    test::copyBuiltInstallation(test::imageDescription("xp32"), dir_.path() / "D");
  }
  // With D: the XP installation there is mounted beside the one on C:.
  std::unique_ptr<platform::WindowsTarget> open(const char* systemDrive, bool withD) const {
    platform::TargetOptions options{dir_.path() / systemDrive, {}, "", dir_.path() / "copies"};
    // D: is mapped only on request, and only then are other installations mounted. Without it, the
    // target sees only its system drive.
    if (withD) options.drives.emplace_back('D', dir_.path() / "D");
    auto target = std::make_unique<platform::WindowsTarget>(options);
    if (withD) target->mountOtherInstallations();
    return target;
  }

 private:
  test::TempDir dir_;
};

class PlaceholderBuilder : public ::testing::Test {
 protected:
  // Built once for the suite from C with D mounted. The target from open lives only until the
  // tables are built.
  static void SetUpTestSuite() {
    images_ = new Images;
    tables_ = new PlaceholderTables(buildPlaceholderTables(*images_->open("C", true)));
  }
  // Reverse of creation: the tables go first, then the images and their directory.
  static void TearDownTestSuite() {
    delete tables_;
    delete images_;
  }
  static Images* images_;
  static PlaceholderTables* tables_;
};
Images* PlaceholderBuilder::images_ = nullptr;
PlaceholderTables* PlaceholderBuilder::tables_ = nullptr;

TEST_F(PlaceholderBuilder, SingleExpansionNamesTheTargetsOwnFolders) {
  struct Case {
    const char* text;
    const char* expanded;
  };
  // Single expansion takes the C installation's values, with Bob for user folders. LOCALSETTINGS
  // has no single value and stays as written. After <regexpr>, backslashes are escaped.
  const Case cases[] = {
      {"<$WINDIR>\\x.exe", "C:\\Windows\\x.exe"},
      {"<$SYSDIR>", "C:\\Windows\\System32"},
      {"<$SYSDRIVE>", "C:"},
      {"<$FONTS>", "C:\\Windows\\Fonts"},
      {"<$TEMP>", "C:\\Windows\\Temp"},
      {"<$SYSCPLDIR>|<$CONTROLS>", "C:\\Windows\\Control Panel|C:\\Windows\\Control Panel"},
      // The 32-bit pass wins: a 32-bit program's folders.
      {"<$PROGRAMFILES>\\Bad", "C:\\Program Files (x86)\\Bad"},
      {"<$COMMONPROGRAMFILES>", "C:\\Program Files (x86)\\Common Files"},
      // Bob plays the current user: "User Shell Folders" expanded with his
      // variables comes before "Shell Folders".
      {"<$APPDATA>\\x.exe", "C:\\Users\\Bob\\AppData\\Roaming\\x.exe"},
      {"<$QUICKLAUNCH>", "C:\\Users\\Bob\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch"},
      {"<$PERSONAL>\\x.doc", "C:\\Users\\Bob\\Documents\\x.doc"},
      {"<$PROFILE>|<$PROFILES>", "C:\\Users\\Bob|C:\\Users"},
      {"<$PATH>", "C:\\Tools"},
      {"<$COMMONAPPDATA>", "C:\\ProgramData"},
      {"<$COMMONDOCUMENTS>\\x", "C:\\Users\\Public\\Documents\\x"},
      {"<$COMMONSTARTMENU>", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu"},
      {"<$LOCALSETTINGS>\\x", "<$LOCALSETTINGS>\\x"},
      {"<regexpr>^<$WINDIR>\\\\[^\\\\]+\\.exe$", "<regexpr>^C:\\\\Windows\\\\[^\\\\]+\\.exe$"},
  };
  for (const Case& c : cases) EXPECT_EQ(expandPlaceholdersSingle(*tables_, c.text), c.expanded) << c.text;
}

TEST_F(PlaceholderBuilder, MultiExpansionCoversEveryUserAndInstallation) {
  struct Case {
    const char* text;
    Texts expanded;
  };
  // Values from every user on C and from D are sorted without regard to case, and repeats appear
  // once. The shared favourites folder gives one text. COMMONMUSIC has no values, so no text at
  // all. Two drives give four pairs.
  const Case cases[] = {
      {"<$APPDATA>\\x.exe",
       {"C:\\Users\\Alice\\AppData\\Roaming\\x.exe", "C:\\Users\\Bob\\AppData\\Roaming\\x.exe",
        "D:\\Documents and Settings\\Carol\\Application Data\\x.exe"}},
      // Both users keep their favourites in one folder.
      {"<$FAVORITES>\\bad.url", {"C:\\Shared\\Favorites\\bad.url"}},
      {"<$WINDIR>", {"C:\\Windows", "D:\\WINDOWS"}},
      {"<$SYSDRIVE>|<$FIXEDDRIVES>", {"C:|D:", "D:|D:", "C:|C:", "D:|C:"}},
      {"<$PROGRAMFILES>", {"C:\\Program Files", "C:\\Program Files (x86)", "D:\\Program Files"}},
      {"<$TEMP>", {"C:\\Users\\Alice\\Local Settings\\Temp", "C:\\Windows\\Temp", "D:\\WINDOWS\\Temp"}},
      {"<$PATH>", {"C:\\AliceTools", "C:\\Tools", "C:\\Users\\Bob\\bin"}},
      {"<$PROFILE>", {"C:\\Users\\Alice", "C:\\Users\\Bob"}},
      {"<$LOCALSETTINGS>", {"C:\\Users\\Alice\\Local Settings"}},
      {"<$COMMONMUSIC>\\x.mp3", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(expandPlaceholdersMulti(*tables_, c.text), c.expanded) << c.text;
}

TEST_F(PlaceholderBuilder, AThirtyTwoBitInstallationOnItsOwn) {
  // Opened as the system drive on its own, the XP installation appears as C:, so every expected
  // path starts with C:.
  const PlaceholderTables tables = buildPlaceholderTables(*images_->open("D", false));
  struct Case {
    const char* text;
    const char* expanded;
  };
  // Carol plays the current user.
  const Case cases[] = {
      {"<$WINDIR>", "C:\\WINDOWS"},
      {"<$PROGRAMFILES>", "C:\\Program Files"},
      {"<$APPDATA>", "C:\\Documents and Settings\\Carol\\Application Data"},
      {"<$PROFILES>", "C:\\Documents and Settings"},
      {"<$SYSCPLDIR>", "C:\\WINDOWS\\Systemsteuerung"},
  };
  for (const Case& c : cases) EXPECT_EQ(expandPlaceholdersSingle(tables, c.text), c.expanded) << c.text;
  // With no other drive mapped, each of these names has one value.
  EXPECT_EQ(expandPlaceholdersMulti(tables, "<$FIXEDDRIVES>"), Texts{"C:"});
  EXPECT_EQ(expandPlaceholdersMulti(tables, "<$WINDIR>"), Texts{"C:\\WINDOWS"});
}

}  // namespace
}  // namespace kv::rules
