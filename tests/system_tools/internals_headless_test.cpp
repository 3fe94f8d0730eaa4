// The internals check run by the built program without a window: the five
// report lines per entry, the list's exclusions left out, and standard
// output without --out.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/built_installations.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::tools {
namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class InternalsHeadlessTest : public ::testing::Test {
 protected:
  InternalsHeadlessTest() {
    kv::test::copyBuiltInstallation(kv::test::imageDescription("internals"), dir_.path() / "C");
  }
  kv::test::CommandResult run(const std::string& args) const {
    return kv::test::runCommand("XDG_RUNTIME_DIR=" + quoted(dir_.path()) + " XDG_CONFIG_HOME=" +
                                quoted(dir_.path() / "config") + " " + quoted(fs::path(KV_PROGRAM_DIR) / "tarvexkv") +
                                " --target=" + quoted(dir_.path() / "C") + " --data=" + quoted(dir_.path() / "data") +
                                " /taskbarhide " + args + " 2>&1");
  }

  kv::test::TempDir dir_;
};

TEST_F(InternalsHeadlessTest, WritesFiveLinesPerEntryAndLeavesExcludedOnesOut) {
  // Written before the account's first start, the list is taken as it is.
  fs::create_directories(dir_.path() / "data" / "Excludes");
  std::ofstream(dir_.path() / "data" / "Excludes" / "SystemInternals.tve", std::ios::binary)
      << "C:\\Apps\\gone.exe=Wrong app path\r\n";
  const fs::path out = dir_.path() / "internals.txt";
  auto r = run("/internalscheck --out=" + quoted(out));
  ASSERT_EQ(r.status, 0) << r.out;
  std::ostringstream text;
  text << std::ifstream(out, std::ios::binary).rdbuf();
  EXPECT_NE(text.str().find("Category: Wrong app path\n"
                            "Location: HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App "
                            "Paths\\unnamed.exe\n"
                            "Filename: unnamed.exe\n"
                            "    Data: \n\n"),
            std::string::npos)
      << text.str();
  // An app path, a help file, two startup entries, a library and an
  // uninstall entry; the excluded app path is left out and the image has
  // no shortcuts.
  EXPECT_EQ(occurrences(text.str(), "Category: "), 6u) << text.str();
  EXPECT_EQ(text.str().find("gone.exe"), std::string::npos) << text.str();

  r = run("/internalscheck");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(text.str()), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kv::tools
