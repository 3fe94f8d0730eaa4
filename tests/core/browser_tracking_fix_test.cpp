// Tracking cookies of two users' browsers, from a shell: an unattended scan
// lists each once per profile, "/autofix" removes exactly those (and no
// other row, line, cookie or entry, in no other profile), and
// "/restorebackups" puts every store back as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browsers/opera_cookies.h"
#include "core/exit_codes.h"
#include "file_text.h"
#include "program_runs.h"
#include "rules/list_file.h"
#include "support/built_installations.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;
using test::contains;
using test::fileText;
using test::kProgramDir;
using test::quoted;
using test::runCommand;

// Store paths are relative to the target root, under the AppData folders of two users.
const std::string kAlice = "Users/Alice/AppData/";
const std::string kBob = "Users/Bob/AppData/";
const std::string kFirefox = kAlice + "Roaming/Mozilla/Firefox/Profiles/abc.default/cookies.sqlite";
const std::string kFirefoxOld = kBob + "Roaming/Mozilla/Firefox/Profiles/xyz.default/cookies.txt";
const std::string kChrome = kAlice + "Local/Google/Chrome/User Data/Default/Network/Cookies";
const std::string kChromeOld = kAlice + "Local/Google/Chrome/User Data/Profile 1/Cookies";
const std::string kEdge = kBob + "Local/Microsoft/Edge/User Data/Default/Cookies";
const std::string kOpera = kBob + "Roaming/Opera/Opera/profile/cookies4.dat";
const std::string kInternetExplorer = kAlice + "Roaming/Microsoft/Windows/Cookies/index.dat";

// The cookie table layout used for the kChrome, kChromeOld and kEdge stores.
const std::string kChromeTable =
    "CREATE TABLE cookies (creation_utc INTEGER NOT NULL, host_key TEXT, name TEXT, value TEXT, path TEXT, "
    "expires_utc INTEGER, secure INTEGER, last_access_utc INTEGER);";

// Runs the sqlite3 shell on the file. A non-zero status fails the test but still returns the
// output, which has one row per line with columns joined by "|".
std::string sqlite(const fs::path& file, const std::string& sql) {
  const auto result = runCommand("sqlite3 " + quoted(file) + " \"" + sql + "\"");
  EXPECT_EQ(result.status, 0) << sql << "\n" << result.out;
  return result.out;
}

// Reads the whole file in binary, so stores can be compared byte for byte before and after the
// fix.
std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Each search resumes after the previous match, so matches do not overlap: "aaaa" holds "aa"
  // twice.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The locations msiecfexport lists, one a line.
std::vector<std::string> ieLocations(const fs::path& index) {
  // Stderr is discarded. From each line that begins with "Location", everything after the first ":
  // " is kept, in the exporter's order.
  const auto exported = runCommand("msiecfexport " + quoted(index) + " 2>/dev/null");
  std::vector<std::string> locations;
  std::istringstream in(exported.out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Location")) locations.push_back(line.substr(line.find(": ") + 2));
  }
  return locations;
}

class BrowserTrackingFixTest : public ::testing::Test {
 protected:
  // Setup copies the program and builds the target installation, then writes the rule list that
  // marks two domains as TrackerAds. It places fresh stores and makes one run with no switches,
  // which must exit with status 0 before the test body starts.
  BrowserTrackingFixTest() {
    fs::copy(kProgramDir, program(), fs::copy_options::recursive);
    test::copyBuiltInstallation(test::imageDescription("browsers"), target());
    std::ofstream(program() / "Includes/Cookies.tvs", std::ios::binary)
        << rules::encodeListFile("tracker.test=TrackerAds\r\nbing.com=TrackerAds\r\n");
    placeStores();
    const auto first = runCommand(command(""));
    EXPECT_EQ(first.status, 0) << first.out;
  }

  void placeStores() {
    // Creates the parent folders and deletes any earlier file, so each store is built from
    // nothing.
    const auto fresh = [&](const std::string& store) {
      fs::create_directories(at(store).parent_path());
      fs::remove(at(store));
      return at(store);
    };
    // Two tracker cookies, one of a container; one other.
    sqlite(fresh(kFirefox),
           "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT '', name TEXT, "
           "value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, isSecure INTEGER);"
           "INSERT INTO moz_cookies VALUES (1, '', 'id', 'a', '.tracker.test', '/', 0, 0, 0);"
           "INSERT INTO moz_cookies VALUES (2, '', 'sid', 'b', 'shop.test', '/', 0, 0, 0);"
           "INSERT INTO moz_cookies VALUES (3, '^userContextId=1', 'uid', 'c', '.tracker.test', '/', 0, 0, 0);");
    // A tab-separated cookie text file with one tracker line and one other line.
    std::ofstream(fresh(kFirefoxOld), std::ios::binary)
        << "# Netscape HTTP Cookie File\n.tracker.test\tTRUE\t/\tFALSE\t0\tid\ta\nshop.test\tFALSE\t/\tFALSE\t0\tsid\tb\n";
    // The same tracker cookie in both Chrome profiles: one result each.
    for (const auto& chrome : {kChrome, kChromeOld}) {
      sqlite(fresh(chrome), kChromeTable +
                                "INSERT INTO cookies VALUES (13300000000000000, 'ads.tracker.test', 'u', 'x', '/', 0, 0, 0);"
                                "INSERT INTO cookies VALUES (13300000000000000, 'news.test', 'u', 'y', '/', 0, 0, 0);");
    }
    // kEdge holds no tracker cookie, so the fix must leave it byte for byte as it was.
    sqlite(fresh(kEdge), kChromeTable + "INSERT INTO cookies VALUES (1, 'news.test', 'u', 'y', '/', 0, 0, 0);");
    // tracker.test with a cookie; ads.tracker.test refuses cookies and
    // holds one; shop.test holds one.
    std::string digits =
        "00001000 00002000 0001 0002 01 0007 1E 0004 74657374 85 01 000A 1E 0007 747261636B6572 "
        "03 0009 10 0001 70 11 0002 7676 85 "
        "01 000A 1E 0003 616473 1F 0001 02 03 0009 10 0001 71 11 0002 7777 85 84 84 "
        "01 0007 1E 0004 73686F70 03 0009 10 0001 73 11 0002 7878 85 84 84 84";
    // Once the spaces are removed, each pair of hex digits is parsed in base 16 into one byte of
    // the store.
    std::erase(digits, ' ');
    std::string opera;
    for (std::size_t i = 0; i < digits.size(); i += 2) opera += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    std::ofstream(fresh(kOpera), std::ios::binary) << opera;
    // The compressed fixture is unpacked into the temporary folder and copied to the store path.
    fs::copy_file(test::realFixture("browsers/ie-Content.IE5-index.dat.xz", dir_.path()), fresh(kInternetExplorer));
  }

  fs::path program() const { return dir_.path() / "program"; }
  fs::path target() const { return dir_.path() / "C"; }
  fs::path data() const { return dir_.path() / "data"; }
  fs::path at(const std::string& store) const { return target() / store; }

  // The XDG variables keep the program's runtime, config and data folders inside the temporary
  // folder. --target and --data point into it too. /taskbarhide is always passed, and stderr is
  // merged so that a failing run shows the program's output.
  std::string command(const std::string& args) const {
    return "XDG_RUNTIME_DIR=" + quoted(dir_.path()) + " XDG_CONFIG_HOME=" + quoted(dir_.path() / "config") +
           " XDG_DATA_HOME=" + quoted(dir_.path() / "share") + " " + quoted(program() / "tarvexkv") +
           " --target=" + quoted(target()) + " --data=" + quoted(data()) + " /taskbarhide " + args + " 2>&1";
  }
  test::CommandResult run(const std::string& args) const { return runCommand(command(args)); }

  test::TempDir dir_;
};

TEST_F(BrowserTrackingFixTest, AutoFixRemovesEachTrackingCookieAndRestoreBringsTheStoresBack) {
  const std::vector<std::string> stores{kFirefox, kFirefoxOld, kChrome, kChromeOld, kEdge, kOpera, kInternetExplorer};
  // The bytes of every store are recorded before any scan, so the restore can be checked against
  // them exactly.
  std::map<std::string, std::string> before;
  for (const auto& store : stores) before[store] = bytesOf(at(store));
  const auto ieBefore = ieLocations(at(kInternetExplorer));
  ASSERT_EQ(std::count(ieBefore.begin(), ieBefore.end(), "http://www.bing.com/favicon.ico"), 1);

  const auto scan = run("/autocheck /createresultsxml /autoclose");
  ASSERT_EQ(scan.status, kExitClean) << scan.out;
  const std::string xml = fileText(program() / "results.xml");
  // The 7 come from kFirefox 2 (the plain row and the container row), kFirefoxOld 1, kChrome 1,
  // kChromeOld 1, kOpera 1 and kInternetExplorer 1. The first label below covers both kFirefox
  // results.
  EXPECT_EQ(occurrences(xml, "<product>TrackerAds</product>"), 7u) << xml;
  for (const char* where : {"Tracking cookie (Firefox: Alice (default))", "Tracking cookie (Firefox: Bob (default))",
                            "Tracking cookie (Chrome: Alice (Default))", "Tracking cookie (Chrome: Alice (Profile 1))",
                            "Tracking cookie (Opera 4+: Bob)", "Tracking cookie (Internet Explorer: Alice)"}) {
    EXPECT_TRUE(contains(xml, where)) << where << "\n" << xml;
  }
  const auto fix = run("/autocheck /autofix /autoclose");
  ASSERT_EQ(fix.status, kExitClean) << fix.out;
  // The fix run has to remove the same 7 results that the scan listed.
  EXPECT_TRUE(contains(fix.out, "7 problems fixed")) << fix.out;

  EXPECT_EQ(sqlite(at(kFirefox), "SELECT id, host FROM moz_cookies ORDER BY id"), "2|shop.test\n");
  for (const auto& chrome : {kChrome, kChromeOld}) {
    EXPECT_EQ(sqlite(at(chrome), "SELECT host_key, name, value FROM cookies"), "news.test|u|y\n") << chrome;
  }
  for (const auto& store : {kFirefox, kChrome, kChromeOld}) {
    // Rows were deleted inside each database, so each database must still pass sqlite's own
    // consistency check.
    EXPECT_EQ(sqlite(at(store), "PRAGMA integrity_check"), "ok\n") << store;
  }
  // The tracker line is gone, while the header and the other line are kept byte for byte.
  EXPECT_EQ(bytesOf(at(kFirefoxOld)), "# Netscape HTTP Cookie File\nshop.test\tFALSE\t/\tFALSE\t0\tsid\tb\n");
  EXPECT_EQ(bytesOf(at(kEdge)), before[kEdge]) << "a profile without trackers is untouched";

  const auto operaBytes = bytesOf(at(kOpera));
  auto opera = browsers::TO4CookieRoot::parse(
      std::span(reinterpret_cast<const std::uint8_t*>(operaBytes.data()), operaBytes.size()));
  // complete() requires that the rewritten file still parses to its end.
  ASSERT_TRUE(opera.complete());
  auto& tracker = opera.domain(0).domain(0);
  EXPECT_TRUE(tracker.cookies().empty());
  // The nested domain lookups follow the tree that placeStores built. The tracker domain's own
  // cookie is gone, while its child and its sibling each keep their one cookie.
  EXPECT_EQ(tracker.domain(0).cookies().size(), 1u) << "a domain that refuses cookies is never touched";
  EXPECT_EQ(opera.domain(0).domain(1).cookies().size(), 1u);

  auto ieExpected = ieBefore;
  // The expected list is the earlier one with just that entry taken out, in the same order, so no
  // other entry may move or vanish.
  std::erase(ieExpected, "http://www.bing.com/favicon.ico");
  EXPECT_EQ(ieLocations(at(kInternetExplorer)), ieExpected);

  // Restoring every backup must bring each store back byte for byte, including the stores changed
  // in place.
  const auto restored = run("/restorebackups --backup=all");
  ASSERT_EQ(restored.status, kExitClean) << restored.out;
  for (const auto& store : stores) EXPECT_EQ(bytesOf(at(store)), before[store]) << store;
}

}  // namespace
}  // namespace kv::core
