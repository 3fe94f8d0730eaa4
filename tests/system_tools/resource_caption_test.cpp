// Captions that name a string resource, resolved from a library built here
// with the MinGW resource compiler and linker (a real string table), put on
// the "startuplist" installation.
#include "tools/resource_caption.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/real_fixtures.h"
#include "tools/clsid_lists.h"
#include "mingw_library.h"
#include "tools_installation.h"

namespace kv::tools {
namespace {

namespace fs = std::filesystem;

// Builds a library with a real string table and puts copies of it on the target drive, so captions
// resolve as they would on the installed system.
class ResourceCaptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work_.path());
    // IDs 101, 102 and 1000 exist and 103 does not; the blanks around the text of 101 let the
    // trimming be seen.
    library_ = test::buildResourceLibrary(work_.path(), "res.dll",
                                          "STRINGTABLE\nBEGIN\n  101 \"  Evil Helper Caption  \"\n  102 \"Second\"\n"
                                          "  1000 \"Name space thing\"\nEND\n");
    // Without the MinGW tools no library is built, so the test is skipped instead of failing, and
    // none of the copies below are made.
    if (!library_) GTEST_SKIP() << "binutils-mingw-w64-x86-64 is not installed";
    const fs::path drive = installation_.drive();
    fs::create_directories(drive / "x/en-US");
    fs::copy_file(*library_, drive / "x/res.dll");
    // A caption that names only "res.dll" resolves to this System32 copy.
    fs::copy_file(*library_, drive / "Windows/System32/res.dll");
    // A library whose strings live in its language file only.
    fs::copy_file(kv::test::realFixturesDir() / "pe/test_pe.exe", drive / "x/lang.dll");
    // Placed in the en-US folder next to lang.dll, this copy answers ID 1000 for it.
    fs::copy_file(*library_, drive / "x/en-US/lang.dll.mui");
  }

  kv::test::TempDir work_;
  test::ToolsInstallation installation_{"startuplist"};
  std::optional<fs::path> library_;
};

TEST_F(ResourceCaptionTest, CaptionsNamingAStringOfALibraryOnTheTarget) {
  ItemFileResolver resolver(installation_.files());
  struct Case {
    const char* caption;
    const char* shown;
  };
  // Each caption that cannot be resolved (unknown ID, missing library, no ID, an ID that is not a
  // number) comes back exactly as given, and text without a leading "@" passes through untouched.
  for (const Case& c : std::vector<Case>{
           {"@C:\\x\\res.dll,-101", "Evil Helper Caption"},  // trimmed
           {"@C:\\x\\res.dll,-102", "Second"},
           {"@res.dll,-102", "Second"},  // a bare name lies in the system folder
           {"@%SystemRoot%\\System32\\res.dll,-1000", "Name space thing"},
           {"@C:\\x\\lang.dll,-1000", "Name space thing"},  // from en-US\lang.dll.mui
           {"@C:\\x\\res.dll,-103", "@C:\\x\\res.dll,-103"},
           {"@C:\\x\\gone.dll,-101", "@C:\\x\\gone.dll,-101"},
           {"@C:\\x\\res.dll", "@C:\\x\\res.dll"},
           {"@C:\\x\\res.dll,abc", "@C:\\x\\res.dll,abc"},
           {"Plain caption", "Plain caption"},
       }) {
    EXPECT_EQ(ResolveCaption(c.caption, resolver, installation_.files()), c.shown) << c.caption;
  }
}

TEST_F(ResourceCaptionTest, AHelperShowsTheStringItsCaptionNames) {
  // Registers a helper under kBhoKey whose unnamed default value is the resource caption, so the
  // CLSID manager has to resolve it while refreshing.
  installation_.target().registry().setValue(
      platform::RegRoot::LocalMachine,
      std::string("\\") + std::string(kBhoKey) + "\\{00000001-0000-0000-0000-000000000001}",
      {"", platform::REG_SZ_T, platform::regStringData("@C:\\x\\res.dll,-101")});
  TCLSIDManager manager(installation_.files(), nullptr);
  manager.Refresh();
  std::vector<std::string> captions;
  // The captions are collected and searched so the check does not depend on the helper's position
  // among any other helpers listed.
  for (std::size_t i = 0; i < manager.BHOs().Count(); ++i) captions.push_back(manager.BHOs()[i].Caption());
  EXPECT_NE(std::find(captions.begin(), captions.end(), "Evil Helper Caption"), captions.end());
}

}  // namespace
}  // namespace kv::tools
