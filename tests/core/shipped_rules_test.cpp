// The shipped detection database (the program folder's Includes/) run whole
// against installations: clean machines assembled from real hives must show
// no spyware, the usage-track rules must find what the real user hives hold,
// and the artefacts of the families, planted, must be found, fixed and
// brought back by the restore.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exit_codes.h"
#include "program_runs.h"
#include "program_session.h"
#include "rules/comma_text.h"
#include "support/built_installations.h"
#include "support/real_fixtures.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;
using test::contains;
using test::XmlResult;

const fs::path kWorkDir = fs::path(KV_TEST_DATA).parent_path().parent_path();
constexpr const char* kVibraniumSid = "S-1-5-21-7000000001-7000000002-7000000003-1001";
constexpr const char* kTesterSid = "S-1-5-21-7000000001-7000000002-7000000003-1002";

std::string listed(const std::vector<XmlResult>& results) {
  std::string text;
  for (const XmlResult& r : results) text += "\n  $" + r.ruleId + " " + r.product + ": " + r.location;
  return text;
}

std::vector<XmlResult> ofKind(const std::vector<XmlResult>& results, int kind) {
  std::vector<XmlResult> out;
  std::copy_if(results.begin(), results.end(), std::back_inserter(out), [&](const XmlResult& r) { return r.kind == kind; });
  return out;
}

bool haveRealFixture(const std::string& relative) { return fs::exists(test::realFixturesDir() / relative); }

// Puts a real hive (decompressed) in place of the generated one.
void plant(const std::string& relative, const fs::path& work, const fs::path& destination) {
  fs::copy_file(test::realFixture(relative, work), destination, fs::copy_options::overwrite_existing);
}

struct SystemHive {
  const char* name;
  const char* hive;
  std::vector<const char*> logs;
};

// A clean Windows 7 (or 10) assembled from the real hives, put into the
// session's "realhives" installation: SYSTEM, the
// vibranium user's NTUSER.DAT and UsrClass.dat with its logs, and a second
// user with the Run-test hive when the shared fixtures hold it.
class RealHivesInstallation {
 public:
  RealHivesInstallation(const test::ProgramSession& session, const SystemHive& system) {
    const fs::path target = session.target();
    const fs::path work = session.root() / "hives";
    fs::create_directories(work);
    const fs::path config = target / "Windows/System32/config";
    plant(std::string("hives/") + system.hive + ".xz", work, config / "SYSTEM");
    for (const char* log : system.logs)
      plant(std::string("hives/") + system.hive + "." + log + ".xz", work, config / (std::string("SYSTEM.") + log));
    const fs::path vibranium = target / "Users/vibranium";
    plant("hives/NTUSER.DAT.xz", work, vibranium / "NTUSER.DAT");
    const fs::path classes = vibranium / "AppData/Local/Microsoft/Windows";
    plant("hives/UsrClass.dat.xz", work, classes / "UsrClass.dat");
    for (const char* log : {"LOG1", "LOG2"})
      plant(std::string("hives/UsrClass.dat.") + log + ".xz", work, classes / (std::string("UsrClass.dat.") + log));
    if (haveRealFixture("hives/NTUSER-RunTests.DAT.xz"))
      plant("hives/NTUSER-RunTests.DAT.xz", work, target / "Users/Tester/NTUSER.DAT");
  }
};

class CleanRealHivesTest : public ::testing::TestWithParam<SystemHive> {};

TEST_P(CleanRealHivesTest, FullRuleSetFindsNoSpywareOnlyUsageTracks) {
  test::ProgramSession session(test::imageDescription("realhives"));
  RealHivesInstallation installation(session, GetParam());
  session.checkUsageTracks();
  const auto scanned = session.run("/autocheck /createresultsxml /autoclose");
  ASSERT_EQ(scanned.status, kExitClean) << scanned.out;
  EXPECT_FALSE(contains(scanned.out, "Services.tvs file is missing")) << scanned.out;
  const auto results = test::readXmlResults(session.program() / "results.xml");

  const auto spyware = ofKind(results, test::kSpywareResult);
  EXPECT_TRUE(spyware.empty()) << "rules that fired on a clean machine:" << listed(spyware);
  const auto tracks = ofKind(results, test::kUsageTrackResult);
  EXPECT_FALSE(tracks.empty()) << "the real user hive holds usage tracks";
  RecordProperty("usage_tracks", listed(tracks));
  for (const XmlResult& r : results)
    EXPECT_FALSE(contains(r.description, "missing")) << r.product << ": " << r.description;
}

INSTANTIATE_TEST_SUITE_P(RealSystemHives, CleanRealHivesTest,
                         ::testing::Values(SystemHive{"Windows7", "SYSTEM", {}},
                                           SystemHive{"Windows10", "SYSTEM_B", {"LOG1", "LOG2"}}),
                         [](const ::testing::TestParamInfo<SystemHive>& hive) { return std::string(hive.param.name); });

// The registry rules of Tracks.uti that look at every user's hive.
struct TrackRule {
  std::string kind;  // MRUList or RegyKey (every subkey of the key)
  std::string key;   // below the user's hive root, with a leading "\"
};

std::vector<TrackRule> userTrackRules() {
  std::ifstream in(kWorkDir / "data/Includes/Tracks.uti");
  std::vector<TrackRule> rules;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (line.starts_with("//") || colon == std::string::npos) continue;
    const std::string kind = line.substr(0, colon);
    if (kind != "MRUList" && kind != "RegyKey") continue;
    const auto fields = rules::splitCommaText(line.substr(colon + 1));
    if (fields.size() < 3 || fields[1] != "HKEY_CURRENT_USER") continue;
    if (kind == "RegyKey" && (fields.size() < 4 || fields[3] != "*")) continue;
    rules.push_back({kind, fields[2]});
  }
  return rules;
}

// reglookup's rows below `key` (one level), split into values and subkeys.
struct KeyContents {
  int values = 0;
  std::vector<std::string> subkeys;
};

KeyContents reglookupKey(const fs::path& hive, const std::string& key) {
  std::string path = key;
  std::replace(path.begin(), path.end(), '\\', '/');
  const auto out = test::runCommand("reglookup -p " + test::quoted(path) + " " + test::quoted(hive) + " 2>/dev/null").out;
  KeyContents contents;
  std::istringstream rows(out);
  for (std::string row; std::getline(rows, row);) {
    const auto comma = row.find(',');
    if (comma == std::string::npos) continue;
    const std::string name = row.substr(0, comma);
    const auto slash = name.rfind('/');
    if (slash == std::string::npos || name.substr(0, slash) != path) continue;
    if (row.compare(comma + 1, 4, "KEY,") == 0)
      contents.subkeys.push_back(name.substr(slash + 1));
    else
      ++contents.values;
  }
  return contents;
}

TEST(UsageTrackRulesTest, FindWhatReglookupShowsInTheRealUserHives) {
  test::ProgramSession session(test::imageDescription("realhives"));
  RealHivesInstallation installation(session, {"Windows7", "SYSTEM", {}});
  session.checkUsageTracks();
  const auto results = session.scan();
  std::map<std::string, std::string> found;  // registry location -> description
  for (const XmlResult& r : ofKind(results, test::kUsageTrackResult))
    if (r.location.starts_with("HKEY_USERS\\")) found[r.location] = r.description;

  const std::vector<TrackRule> rules = userTrackRules();
  ASSERT_GE(rules.size(), 10u) << "Tracks.uti lost its registry rules";
  std::map<std::string, std::string> expected;
  const std::vector<std::pair<const char*, fs::path>> users = {
      {kVibraniumSid, session.target() / "Users/vibranium/NTUSER.DAT"},
      {kTesterSid, session.target() / "Users/Tester/NTUSER.DAT"}};
  for (const auto& [sid, hive] : users) {
    for (const TrackRule& rule : rules) {
      const KeyContents contents = reglookupKey(hive, rule.key);
      const std::string location = std::string("HKEY_USERS\\") + sid + rule.key;
      if (rule.kind == "MRUList" && contents.values > 0)
        expected[location + "\\"] = "(" + std::to_string(contents.values) + " files)";
      if (rule.kind == "RegyKey")
        for (const std::string& subkey : contents.subkeys) expected[location + "\\" + subkey] = "";
    }
  }
  EXPECT_GE(expected.size(), 5u) << "the real hive holds Run box, typed address, UserAssist and search lists";
  for (const auto& [location, count] : expected) {
    const auto hit = found.find(location);
    ASSERT_NE(hit, found.end()) << "not found: " << location;
    EXPECT_TRUE(contains(hit->second, count)) << location << ": " << hit->second << " instead of " << count;
  }
  for (const auto& [location, description] : found)
    EXPECT_TRUE(expected.contains(location)) << "found but not in the hive by reglookup: " << location;
}

// The file-based usage tracks, left where Windows Vista and later and
// Windows XP keep them, each found where it lies.
TEST(UsageTrackRulesTest, FindTheFilesWindowsLeavesBehind) {
  test::ProgramSession session(test::imageDescription("families"));
  struct Track {
    const char* path;  // below the drive root; a trailing "/" makes a folder
    const char* product;
    const char* location;
  };
  const std::vector<Track> tracks = {
      {"Users/Ann/AppData/Local/Temp/~setup.tmp", "Temporary files", "C:\\Users\\Ann\\AppData\\Local\\Temp\\~setup.tmp"},
      {"Users/Ann/AppData/Local/Temp/unpacked/", "Temporary files", "C:\\Users\\Ann\\AppData\\Local\\Temp\\unpacked\\"},
      {"Windows/Temp/cab_1234.tmp", "Temporary files", "C:\\Windows\\Temp\\cab_1234.tmp"},
      {"Users/Ann/AppData/Roaming/Microsoft/Windows/Recent/report.docx.lnk", "Recent documents",
       "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Recent\\report.docx.lnk"},
      {"ProgramData/Microsoft/Windows/WER/ReportArchive/AppCrash_notepad.exe_1/", "Windows error reports",
       "C:\\ProgramData\\Microsoft\\Windows\\WER\\ReportArchive\\AppCrash_notepad.exe_1\\"},
      {"Windows/Minidump/121426-01.dmp", "Windows error reports", "C:\\Windows\\Minidump\\121426-01.dmp"},
  };
  for (const Track& track : tracks) {
    const fs::path path = session.target() / track.path;
    fs::create_directories(path.parent_path());
    if (!std::string_view(track.path).ends_with("/")) std::ofstream(path) << "left behind\n";
  }
  session.checkUsageTracks();
  const auto found = ofKind(session.scan(), test::kUsageTrackResult);
  for (const Track& track : tracks)
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const XmlResult& r) {
      return r.product == track.product && r.location == track.location;
    })) << track.location << listed(found);
}

// What the families image plants, by the rule ID that finds it (the service
// check has no rule ID: its key names it).
const std::set<std::string> kPlanted = {
    "services:HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\BitStreamSvc",  // Stantinko
    "C1C1E1B6",  // Stantinko class key, matched by a pattern
    "778AC26F",  // KryptoCibule in the Adobe folder
    "F0293CEC",  // KryptoCibule in the local application data
    "5EA422AD",  // KryptoCibule task file
    "65054A61",  // KryptoCibule task cache key
    "FC2C3F1F",  // InvisiMole fake cache folder
    "1F55DF3A",  // InvisiMole library with a random name part
    "4C89C280",  // Attor class ID in the user's classes
    "319547CC",  // Casbaneiro OneDrive started from the roaming profile
    "B4410CE7",  // RTM shortcut
    "7C0DA30F",  // RTM Run value, by its data
    "A4AF0E48",  // CHOPSTICK value, by a part of its name
    "0297A01D",  // SFX droppers Run value: name and data together
};

TEST(PlantedFamiliesTest, AreFoundFixedAndBroughtBackByTheRestore) {
  test::ProgramSession session(test::imageDescription("families"));
  // Bob's OneDrive and GoogleUpdate values share the names but not the data.
  EXPECT_EQ(test::spywareFound(session.scan()), kPlanted);

  const auto fixed = session.run("/autocheck /autofix /autoclose");
  ASSERT_EQ(fixed.status, kExitClean) << fixed.out;
  EXPECT_TRUE(contains(fixed.out, std::to_string(kPlanted.size()) + " problems fixed")) << fixed.out;
  EXPECT_FALSE(contains(fixed.out, "could not be fixed")) << fixed.out;
  EXPECT_EQ(test::spywareFound(session.scan()), std::set<std::string>{});
  const fs::path& drive = session.target();
  EXPECT_FALSE(fs::exists(drive / "ProgramData/Winlogon/winlogon.lnk"));
  EXPECT_TRUE(fs::exists(drive / "Program Files (x86)/Adobe/Acrobat Reader DC/Reader/AcroRd32.exe"));
  const std::string bobRun =
      test::runCommand("reglookup -p /Software/Microsoft/Windows/CurrentVersion/Run " + test::quoted(drive / "Users/Bob/NTUSER.DAT")).out;
  EXPECT_TRUE(contains(bobRun, "OneDrive") && contains(bobRun, "GoogleUpdate")) << bobRun;

  const std::vector<std::string> names = session.backupNames();
  ASSERT_EQ(names.size(), kPlanted.size());
  std::string restore = "/restorebackups";
  for (const std::string& name : names) restore += " --backup=" + name;
  const auto restored = session.run(restore);
  ASSERT_EQ(restored.status, kExitClean) << restored.out;
  EXPECT_TRUE(fs::exists(drive / "ProgramData/Winlogon/winlogon.lnk"));
  EXPECT_EQ(test::spywareFound(session.scan()), kPlanted);
}

}  // namespace
}  // namespace kv::core
