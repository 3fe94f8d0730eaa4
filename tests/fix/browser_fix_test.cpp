// The browser checks and the browser fix step on a generated installation:
// usage tracks count what the cookie exclusions leave, a cookie named by two
// list lines gives two results of which the first fixed one removes it, and
// wiping one profile's cookies keeps the excluded ones and every other
// profile's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fix/browser_fix.h"
#include "platform/windows_target.h"
#include "scan/browser_checks.h"
#include "support/built_installations.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::fix {
namespace {

namespace fs = std::filesystem;

// Cookie stores below the copied drive root, one per store format; Installation replaces both with
// its own tables and rows.
const std::string kFirefox = "Users/Alice/AppData/Roaming/Mozilla/Firefox/Profiles/abc.default/cookies.sqlite";
const std::string kChrome = "Users/Alice/AppData/Local/Google/Chrome/User Data/Default/Network/Cookies";

// Runs the sqlite3 command line with the path in single quotes and the SQL in double quotes, so
// neither may contain its own quote. A nonzero status is recorded as a test failure, but the
// output is still returned, one row per line.
std::string sqlite(const fs::path& file, const std::string& sql) {
  const auto result = test::runCommand("sqlite3 '" + file.string() + "' \"" + sql + "\"");
  EXPECT_EQ(result.status, 0) << sql << "\n" << result.out;
  return result.out;
}

// The whole file as raw bytes; a test compares a copy taken before the fix with one taken after to
// show that the store was not changed at all.
std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The built installation with five Firefox cookies of Alice (a.test to
// e.test) and two Chrome cookies of hers on ads.tracker.test.
class Installation {
 public:
  // The built image is copied first; store then deletes any existing store file, so sqlite3
  // creates each one from the given SQL alone.
  Installation() {
    test::copyBuiltInstallation(test::imageDescription("browsers"), root());
    std::string rows;
    for (const char c : std::string("abcde")) {
      rows += "INSERT INTO moz_cookies (name, value, host, path) VALUES ('n', 'v', '" + std::string(1, c) +
              ".test', '/');";
    }
    store(kFirefox,
          "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT '', name TEXT, "
          "value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, isSecure INTEGER);" +
              rows);
    store(kChrome,
          "CREATE TABLE cookies (creation_utc INTEGER NOT NULL, host_key TEXT, name TEXT, value TEXT, path TEXT);"
          "INSERT INTO cookies VALUES (1, 'ads.tracker.test', 'x', '1', '/');"
          "INSERT INTO cookies VALUES (1, 'ads.tracker.test', 'y', '2', '/');");
  }
  fs::path root() const { return dir_.path() / "C"; }
  fs::path at(const std::string& store) const { return root() / store; }
  // Each call makes a new target over the same files, with its copies folder beside the drive in
  // the temporary folder.
  platform::WindowsTarget open() const {
    return platform::WindowsTarget(platform::TargetOptions{root(), {}, "", dir_.path() / "copies"});
  }

 private:
  void store(const std::string& path, const std::string& sql) const {
    fs::remove(at(path));
    sqlite(at(path), sql);
  }
  test::TempDir dir_;
};

// results is declared before context, so it is already constructed when the context is given it in
// the initializer list.
struct Scan {
  explicit Scan(const platform::WindowsTarget& target)
      : context{target, {}, results, {}, {}, {}, [](scan::TMyScanResult&) { return true; }, [](std::string_view) {}} {}

  // Linear search for the first result with the product whose param ends with the profile label.
  // It returns null when none matches, which the tests use to show that no result was made.
  const scan::TMyScanResult* find(const std::string& product, const std::string& profile) const {
    for (int i = 0; i < results.Count(); ++i) {
      const auto& result = results.Items(i);
      if (result.FProduct == product && result.param.ends_with(profile)) return &result;
    }
    return nullptr;
  }

  scan::TMyScanResultsList results;
  scan::ScanContext context;
  // Two callbacks ignore their text, and the third always returns false.
  scan::BrowserCheckCalls calls{[](const std::string&) {}, [](const std::string&) {}, [] { return false; }};
};

TEST(BrowserFix, UsageTracksCountTheCookiesNotExcluded) {
  const Installation image;
  const auto target = image.open();
  struct Case {
    std::vector<std::string> excluded;
    const char* usage;  // null: no result
  };
  // Exclusions are host/name pairs. Matching ignores case, since A.TEST/n removes a.test, and a
  // pair naming no cookie changes nothing. So excluding three of the five leaves a count of 2, and
  // excluding all five makes no result.
  const Case cases[] = {
      {{}, "Cookie (5)"},
      {{"A.TEST/n", "b.test/n", "c.test/n", "nowhere.test/n"}, "Cookie (2)"},
      {{"a.test/n", "b.test/n", "c.test/n", "d.test/n", "e.test/n"}, nullptr},
  };
  for (const auto& c : cases) {
    // The trace shows the list size, which differs in each case and so tells a failing case apart.
    SCOPED_TRACE(c.excluded.size());
    Scan scan(target);
    scan::runUsageTrackCheck(scan.context, c.excluded, scan.calls);
    const auto* cookies = scan.find("Cookie", "Firefox: Alice (default)");
    ASSERT_EQ(cookies != nullptr, c.usage != nullptr);
    if (cookies) {
      EXPECT_EQ(cookies->FUsage, c.usage);
      EXPECT_EQ(cookies->FMainType, scan::mtUsageTracking);
      EXPECT_EQ(cookies->FFixType, scan::ftTracksCookies);
      // Usage results come unchecked, unlike tracking results.
      EXPECT_FALSE(cookies->FChecked);
    }
    // The Mozilla family's cache and history are never read.
    EXPECT_EQ(scan.find("Cache", "Firefox: Alice (default)"), nullptr);
    EXPECT_EQ(scan.find("History", "Firefox: Alice (default)"), nullptr);
  }
}

TEST(BrowserFix, ACookieOfTwoListLinesGoesWithTheFirstResult) {
  const Installation image;
  const auto target = image.open();
  Scan scan(target);
  browsers::TrackingLists lists;
  // Both cookies sit on ads.tracker.test. The first two lines match that host and the longer third
  // one does not, so each cookie gets two results. Results 0 and 1 belong to cookie x, and the one
  // at index 0 carries the product of the tracker.test line.
  lists.list(browsers::ctCookies) = {"tracker.test=Tracker", "ads.tracker.test=Ads", "myads.tracker.test=Never"};
  scan::runTrackingCheck(scan.context, lists, scan.calls);
  // Two lines name each of the two cookies.
  ASSERT_EQ(scan.results.Count(), 4);
  const auto& first = scan.results.Items(0);
  EXPECT_EQ(first.FProduct, "Tracker");
  EXPECT_EQ(first.FUsage, "Tracking cookie (Chrome: Alice (Default))");
  EXPECT_EQ(first.FValue, "ads.tracker.test/ (x)");
  EXPECT_EQ(first.FFullKey, "Chrome: Alice (Default)ads.tracker.test/ (x)");
  EXPECT_EQ(first.FKey, "Chrome");
  EXPECT_EQ(first.FPath, "Alice (Default)");
  EXPECT_EQ(first.FFileset, "Browser");
  EXPECT_EQ(first.FFixType, scan::ftCacheCookie);
  EXPECT_TRUE(first.FChecked);

  // Only the cookie x is fixed, through both of its results.
  for (int i = 0; i < scan.results.Count(); ++i) {
    // Checks exactly the two results of cookie x and unchecks both of cookie y's.
    scan.results.Items(i).FChecked = scan.results.Items(i).FValue == "ads.tracker.test/ (x)";
  }
  std::vector<std::string> backedUp;
  // The backup callback records each store path it gets and returns an empty string, which counts
  // as success, as the empty fault list below shows.
  const BrowserFixSetup setup{{}, [&](const browsers::TBrowserProfile&, const std::string& path) {
                                backedUp.push_back(path);
                                return std::string();
                              }};
  EXPECT_EQ(fixBrowserResults(target, scan.results, setup), std::vector<std::string>{});
  EXPECT_EQ(sqlite(image.at(kChrome), "SELECT name FROM cookies"), "y\n");
  // The store is backed up only once, though two checked results point into it.
  EXPECT_EQ(backedUp.size(), 1u);
  const scan::TMyScanResult* x[] = {&scan.results.Items(0), &scan.results.Items(1)};
  EXPECT_EQ(x[0]->FStatus, scan::srsDone);
  // The second result's item was gone when it was looked for.
  EXPECT_EQ(x[1]->FStatus, scan::srsNone);
  // Both results of x end unchecked and not checkable, whatever their status.
  for (const auto* result : x) EXPECT_FALSE(result->FChecked || result->checkable);
  // Cookie y's result is left untouched and can still be chosen.
  EXPECT_EQ(scan.results.Items(2).FStatus, scan::srsNone);
  EXPECT_TRUE(scan.results.Items(2).checkable);
}

TEST(BrowserFix, WipingOneProfilesCookiesKeepsExcludedOnesAndOtherProfiles) {
  const Installation image;
  const auto target = image.open();
  // Snapshot of the other store, compared after the fix to show that wiping one profile leaves it
  // byte for byte.
  const auto chrome = bytesOf(image.at(kChrome));
  Scan scan(target);
  scan::runUsageTrackCheck(scan.context, {}, scan.calls);
  for (int i = 0; i < scan.results.Count(); ++i) {
    auto& result = scan.results.Items(i);
    // Only the cookie usage result of the one profile is checked; every other result, including
    // the other store's cookie result, stays unchecked.
    result.FChecked = result.FProduct == "Cookie" && result.param == "Firefox: Alice (default)";
  }
  ASSERT_NE(scan.find("Cookie", "Chrome: Alice (Default)"), nullptr);

  // The first field lists exclusions, in upper case to test that matching ignores case; the backup
  // field is left empty.
  const BrowserFixSetup setup{{"C.TEST/n"}, {}};
  EXPECT_EQ(fixBrowserResults(target, scan.results, setup), std::vector<std::string>{});
  // The wipe removes every row except the one excluded c.test row.
  EXPECT_EQ(sqlite(image.at(kFirefox), "SELECT host FROM moz_cookies"), "c.test\n");
  EXPECT_EQ(bytesOf(image.at(kChrome)), chrome);
  EXPECT_EQ(scan.find("Cookie", "Firefox: Alice (default)")->FStatus, scan::srsDone);
}

TEST(BrowserFix, AStoreThatCannotBeBackedUpKeepsItsItemsAndFailsTheirResults) {
  const Installation image;
  const auto target = image.open();
  // Snapshot taken before the fix, to show that a failed backup leaves the store unchanged.
  const auto chrome = bytesOf(image.at(kChrome));
  Scan scan(target);
  browsers::TrackingLists lists;
  lists.list(browsers::ctCookies) = {"tracker.test=Tracker"};
  scan::runTrackingCheck(scan.context, lists, scan.calls);
  ASSERT_EQ(scan.results.Count(), 2);
  // Every backup reports a message. The fix must then keep the store as it was and carry that
  // message in its first fault.
  const BrowserFixSetup setup{{}, [](const browsers::TBrowserProfile&, const std::string&) {
                                return std::string("the recovery folder is full");
                              }};
  const auto faults = fixBrowserResults(target, scan.results, setup);
  ASSERT_FALSE(faults.empty());
  EXPECT_NE(faults[0].find("the recovery folder is full"), std::string::npos) << faults[0];
  EXPECT_EQ(bytesOf(image.at(kChrome)), chrome);
  // Results of the store that could not be backed up are marked as errors but stay checked and
  // checkable, so they can be fixed again.
  for (int i = 0; i < scan.results.Count(); ++i) {
    const auto& result = scan.results.Items(i);
    SCOPED_TRACE(result.FFullKey);
    EXPECT_EQ(result.FStatus, scan::srsError);
    EXPECT_TRUE(result.FChecked && result.checkable);
  }
}

}  // namespace
}  // namespace kv::fix
