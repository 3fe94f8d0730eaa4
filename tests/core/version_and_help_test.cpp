// "--version" and "--help" of the built program: both answer without a
// window or a display, and without touching a target.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <fstream>
#include <sstream>
#include <vector>

#include "config/program_identity.h"
#include "program_runs.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::test {
namespace {
namespace fs = std::filesystem;

// getline splits on '\n' and keeps any '\r'; a trailing newline does not produce an empty last
// element.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

// Sets a file's modification time to noon (UTC) of `date`.
void dateFile(const fs::path& file, const char* date) {
  // This creates or overwrites the file so it has a modification time to set; its content is
  // irrelevant.
  std::ofstream(file) << "package";
  std::tm day{};
  // Only the date is parsed, so the time fields stay zero from the value-initialized tm.
  std::istringstream(date) >> std::get_time(&day, "%Y-%m-%d");
  // Noon keeps the calendar day the same when the stamp is read in a local time zone less than
  // twelve hours away.
  day.tm_hour = 12;
  // timegm reads the tm as UTC, where mktime would apply the local zone.
  const auto when = std::chrono::system_clock::from_time_t(timegm(&day));
  fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
}

class VersionAndHelpTest : public ::testing::Test {
 protected:
  // A copy of the program with the shipped rules, in a folder of its own.
  fs::path program() {
    const fs::path folder = dir_.path() / "program";
    fs::create_directories(folder);
    // Only the binary and Includes are copied, so there is no Updates folder unless a case creates
    // one.
    fs::copy_file(kProgramDir / "tarvexkv", folder / "tarvexkv");
    fs::copy(kProgramDir / "Includes", folder / "Includes", fs::copy_options::recursive);
    return folder;
  }
  // Without any display and without a target: the answer needs neither.
  CommandResult run(const fs::path& folder, const std::string& option) {
    // env -u removes every display variable, and no --target is given, so the run must answer
    // without a window or a target.
    return runCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR=" + quoted(dir_.path()) +
                      " " + quoted(folder / "tarvexkv") + " " + option + " 2>&1");
  }

  TempDir dir_;
};

TEST_F(VersionAndHelpTest, VersionNamesTheProgramAndTheRulesDate) {
  struct Case {
    const char* name;
    const char* downloaded;  // the updater's record; null: no update yet
    const char* mainPackageDate;
    const char* betaPackageDate;
    const char* rulesLine;
  };
  const std::vector<Case> cases = {
      {"no update", nullptr, nullptr, nullptr, "no detection updates installed"},
      {"package newer than its record", "[includes.zip]\nReleaseDate=2009-05-01\n", "2009-05-03", nullptr,
       "Last detection update: 2009-05-03"},
      {"record newer than the package", "[includes.sba]\nReleaseDate=2010-02-01\n", "2009-05-03", nullptr,
       "Last detection update: 2010-02-01"},
      {"newer beta", "[includes.zip]\nReleaseDate=2009-05-01\n[includesb.zip]\nReleaseDate=2009-06-01\n", nullptr,
       nullptr, "Last detection update (beta): 2009-06-01"},
  };
  for (const Case& c : cases) {
    const fs::path folder = program();
    // downloaded.ini exists only when the case has an updater record.
    if (c.downloaded) {
      fs::create_directories(folder / "Updates");
      std::ofstream(folder / "Updates" / "downloaded.ini") << c.downloaded;
    }
    // Cases two and three show that the rules line takes the later of the record's ReleaseDate and
    // the package file's modification time.
    if (c.mainPackageDate) dateFile(folder / "Updates" / "includes.zip", c.mainPackageDate);
    if (c.betaPackageDate) dateFile(folder / "Updates" / "includesb.zip", c.betaPackageDate);

    const CommandResult r = run(folder, "--version");
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.out;
    const auto out = lines(r.out);
    ASSERT_GE(out.size(), 2u) << c.name << ": " << r.out;
    EXPECT_EQ(out[0], std::string(config::kProgramTitle) + " " + config::kProgramVersion) << c.name;
    EXPECT_EQ(out[1], c.rulesLine) << c.name;
    // Before any update the shipped rules' own date stands in.
    if (!c.downloaded) {
      ASSERT_EQ(out.size(), 3u) << r.out;
      // Only the prefix is checked, so the test does not depend on the exact shipped date.
      EXPECT_TRUE(out[2].starts_with("Rules shipped with the program: 20")) << out[2];
    } else {
      EXPECT_EQ(out.size(), 2u) << r.out;
    }
    // Removal is needed because the next case's program() calls copy_file, which fails by default
    // if tarvexkv already exists in the folder.
    fs::remove_all(folder);
  }
}

TEST_F(VersionAndHelpTest, HelpListsEverySwitchAndOptionOnALineOfItsOwn) {
  const CommandResult r = run(kProgramDir, "--help");
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<std::string> listed;
  for (const std::string& line : lines(r.out)) {
    // Every help line must fit in 100 characters.
    EXPECT_LE(line.size(), 100u) << line;
    // For "  --target=DIR  ..." the name runs from index 2 to the first space or '=', giving
    // "--target". A line with neither takes the rest of the line, since npos - 2 is huge.
    if (line.starts_with("  /") || line.starts_with("  --")) listed.push_back(line.substr(2, line.find_first_of(" =", 2) - 2));
  }
  // Everything the program reads from its command line.
  for (const char* name :
       {"--target", "--drive", "--user", "--data", "--backup", "--out", "--help", "--version", "/taskbarhide",
        "/minimized", "/autocheck", "/autoscan", "/autofix", "/autoclose", "/autoupdate", "/autoimmunize",
        "/deimmunize", "/immunizecheck", "/immudebug", "/waitstart", "/waitprograms", "/waitmore", "/onlyspyware",
        "/singleproductscan", "/fixall", "/createresultsxml", "/verbose", "/easymode", "/advancedmode", "/blinduser",
        "/createenglish", "/2buttonpanel", "/allhives", "/userhives", "/nouserhives", "/externalhives",
        "/listbackups", "/restorebackups", "/purgebackups", "/systemreport", "/startuplist", "/bholist",
        "/activexlist", "/winsocklist", "/hostslist"})
    EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 1) << name;
}

}  // namespace
}  // namespace kv::test
