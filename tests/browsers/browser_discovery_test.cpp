// Discovery on a built three-user installation: each user's application
// data found by the step their hive allows, and every profile of every
// family with its caption, location and stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browsers/browser_manager.h"
#include "browsers/browser_users.h"
#include "platform/hex_text.h"
#include "platform/windows_target.h"
#include "support/built_installations.h"
#include "rules/pe_builder.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::browsers {
namespace {

// Each test gets its own copy of the built "browsers" image in a temporary folder, so a test may
// add, replace or damage files without touching other tests.
class Installation {
 public:
  // Copying happens in the constructor, so the image is complete before open() is called.
  Installation() { test::copyBuiltInstallation(test::imageDescription("browsers"), dir_.path() / "C"); }
  std::filesystem::path root() const { return dir_.path() / "C"; }
  // Roots the target at the same C folder that root() returns, so files placed through root()
  // before open() are seen.
  platform::WindowsTarget open() const {
    return platform::WindowsTarget(platform::TargetOptions{dir_.path() / "C", {}, "", dir_.path() / "copies"});
  }

 private:
  test::TempDir dir_;
};

// Matches a whole log line exactly, not part of one.
bool logHas(const TBrowserManager& manager, const std::string& line) {
  const auto& log = manager.FLog();
  return std::find(log.begin(), log.end(), line) != log.end();
}

// The first profile whose location equals the string exactly, trailing backslash included; nullptr
// lets the tests assert before dereferencing, and the pointer stays valid while the manager lives.
const TBrowserProfile* profileAt(const TBrowserManager& manager, const std::string& location) {
  for (const auto& profile : manager.FProfiles()) {
    if (profile.ProfileLocation == location) return &profile;
  }
  return nullptr;
}

TEST(BrowserDiscovery, FindsEveryProfileOfEveryUser) {
  const Installation image;
  const auto target = image.open();
  const TBrowserManager manager(target);

  // One row per profile discovery must find; an empty cache string means the profile has no cache
  // path.
  struct Expected {
    std::string location;
    std::string caption;
    std::string cookies;
    std::string history;
    std::string cache;
    ProfileVersionTag tag;
  };
  // Target paths use backslashes and end in one, as the manager reports them.
  const std::string alice = "C:\\Users\\Alice\\AppData\\";
  const std::string bob = "C:\\Users\\Bob\\AppData\\";
  // Profiles of three users across the browser families; the comments mark how some of them are
  // found.
  const Expected expected[] = {
      {"HKU\\S-1-5-21-5555555555-6666666666-7777777777-1001\\", "Internet Explorer (8.0.7601.17514): Alice",
       alice + "Roaming\\Microsoft\\Windows\\Cookies\\", alice + "Local\\Microsoft\\Windows\\History\\",
       alice + "Local\\Microsoft\\Windows\\Temporary Internet Files\\", ProfileVersionTag::unknown},
      // Opera's own folder in Program Files belongs to the current user.
      {"C:\\Program Files\\Opera\\profile\\", "Opera 7+: Alice", "C:\\Program Files\\Opera\\profile\\cookies4.dat",
       "C:\\Program Files\\Opera\\profile\\global.dat", "C:\\Program Files\\Opera\\profile\\Cache4\\",
       ProfileVersionTag::unknown},
      // Opera 7 and later, told by the folder's name.
      {alice + "Roaming\\Opera\\Opera9\\profile\\", "Opera 7+: Alice",
       alice + "Roaming\\Opera\\Opera9\\profile\\cookies4.dat",
       alice + "Roaming\\Opera\\Opera9\\profile\\global_history.dat",
       alice + "Roaming\\Opera\\Opera9\\profile\\Cache4\\", ProfileVersionTag::unknown},
      {bob + "Roaming\\Opera\\Opera\\profile\\", "Opera 4+: Bob", bob + "Roaming\\Opera\\Opera\\profile\\cookies4.dat",
       bob + "Roaming\\Opera\\Opera\\profile\\global_history.dat", bob + "Roaming\\Opera\\Opera\\profile\\Cache4\\",
       ProfileVersionTag::unknown},
      // The cache of a current Firefox lies below the local root.
      {alice + "Roaming\\Mozilla\\Firefox\\Profiles\\abc.default\\", "Firefox: Alice (default)",
       alice + "Roaming\\Mozilla\\Firefox\\Profiles\\abc.default\\cookies.sqlite",
       alice + "Roaming\\Mozilla\\Firefox\\Profiles\\abc.default\\history.dat",
       alice + "Local\\Mozilla\\Firefox\\Profiles\\abc.default\\cache2\\", ProfileVersionTag::sqliteStores},
      {bob + "Roaming\\Mozilla\\Firefox\\Profiles\\xyz.default\\", "Firefox: Bob (default)",
       bob + "Roaming\\Mozilla\\Firefox\\Profiles\\xyz.default\\cookies.txt",
       bob + "Roaming\\Mozilla\\Firefox\\Profiles\\xyz.default\\history.dat",
       bob + "Roaming\\Mozilla\\Firefox\\Profiles\\xyz.default\\Cache\\", ProfileVersionTag::textStores},
      {"C:\\Users\\Carol\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\c.default\\", "Firefox: Carol (default)",
       "C:\\Users\\Carol\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\c.default\\cookies.txt",
       "C:\\Users\\Carol\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\c.default\\history.dat",
       "C:\\Users\\Carol\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\c.default\\Cache\\",
       ProfileVersionTag::textStores},
      // Named in the client registry file of an old Mozilla.
      {"C:\\Users\\Carol\\AppData\\Roaming\\Mozilla\\Profiles\\default\\x1.slt\\", "Mozilla: Carol (default)",
       "C:\\Users\\Carol\\AppData\\Roaming\\Mozilla\\Profiles\\default\\x1.slt\\cookies.txt",
       "C:\\Users\\Carol\\AppData\\Roaming\\Mozilla\\Profiles\\default\\x1.slt\\history.dat",
       "C:\\Users\\Carol\\AppData\\Roaming\\Mozilla\\Profiles\\default\\x1.slt\\Cache\\",
       ProfileVersionTag::textStores},
      {"C:\\Portable\\FirefoxPortable\\Data\\profile\\", "Firefox: Mobile Profile",
       "C:\\Portable\\FirefoxPortable\\Data\\profile\\cookies.txt",
       "C:\\Portable\\FirefoxPortable\\Data\\profile\\history.dat", "", ProfileVersionTag::textStores},
      // Cookies moved into "Network" in later versions; older profiles keep them beside the history.
      {alice + "Local\\Google\\Chrome\\User Data\\Default\\", "Chrome: Alice (Default)",
       alice + "Local\\Google\\Chrome\\User Data\\Default\\Network\\Cookies",
       alice + "Local\\Google\\Chrome\\User Data\\Default\\History", "", ProfileVersionTag::unknown},
      {alice + "Local\\Google\\Chrome\\User Data\\Profile 1\\", "Chrome: Alice (Profile 1)",
       alice + "Local\\Google\\Chrome\\User Data\\Profile 1\\Cookies",
       alice + "Local\\Google\\Chrome\\User Data\\Profile 1\\History", "", ProfileVersionTag::unknown},
      {bob + "Local\\Microsoft\\Edge\\User Data\\Default\\", "Edge: Bob (Default)",
       bob + "Local\\Microsoft\\Edge\\User Data\\Default\\Cookies",
       bob + "Local\\Microsoft\\Edge\\User Data\\Default\\History", "", ProfileVersionTag::unknown},
  };
  // Each row is looked up by location, so the order in which the manager finds profiles does not
  // matter.
  for (const auto& e : expected) {
    // Labels any failure below with the row's location.
    SCOPED_TRACE(e.location);
    const auto* profile = profileAt(manager, e.location);
    // Stops the test at the first missing profile instead of dereferencing null.
    ASSERT_NE(profile, nullptr);
    // With true the caption carries the program's version in parentheses when one is known, as the
    // first row shows.
    EXPECT_EQ(profile->ProfileCaption(true), e.caption);
    EXPECT_EQ(profile->StorePath[ctCookies], e.cookies);
    EXPECT_EQ(profile->StorePath[ctHistory], e.history);
    EXPECT_EQ(profile->StorePath[ctCache], e.cache);
    EXPECT_EQ(profile->VersionTag, e.tag);
  }
  // Nothing more: no profile from a folder without prefs.js, from Chrome's
  // own folders without preferences, or for users without shell folders.
  EXPECT_EQ(manager.FProfiles().size(), std::size(expected));

  // Two users' "default" profiles never share a caption or a display name.
  std::vector<std::string> names;
  // DisplayName, not the caption, is compared here.
  for (const auto& profile : manager.FProfiles()) names.push_back(profile.DisplayName());
  // Sorting puts equal names side by side, so adjacent_find returning end means every name
  // differs.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// Asked only for bFirefox; the user lookups still run and log how each application data folder was
// found.
TEST(BrowserDiscovery, LogsHowEachUsersApplicationDataWasFound) {
  const Installation image;
  const auto target = image.open();
  const TBrowserManager manager(target, {bFirefox});
  // Each line must appear verbatim, leading marks and trailing backslashes included.
  for (const char* line : {
           ". A: Found Shell Folder AppData registry information: C:\\Users\\Alice\\AppData\\Roaming\\",
           ". C: Found AppData environment information: C:\\Users\\Bob\\AppData\\Roaming\\",
           // Carol's APPDATA names a variable, which offline names nothing.
           ". E: Found AppData in the profile folder: C:\\Users\\Carol\\AppData\\Roaming\\",
           "+ Added Mozilla profile at C:\\Users\\Alice\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\abc.default\\.",
           "i cookies.sqlite detected, assuming profile is Firefox 3.0 or equivalent.",
           "i NO cookies.sqlite detected, assuming profile is Firefox 2.0 or equivalent.",
       }) {
    // Streams the missing line into the failure message.
    EXPECT_TRUE(logHas(manager, line)) << line;
  }
  // Only the browsers asked for.
  for (const auto& profile : manager.FProfiles()) EXPECT_EQ(profile.BrowserType, bFirefox);
  // Four profiles of the type asked for, each checked to be bFirefox above.
  EXPECT_EQ(manager.FProfiles().size(), 4u);
}

// Real stores put into the profiles are read as sqlite3 counts them; an
// Opera cookie file lists every cookie but those of a domain that refuses
// them, and cookies in a path name their path.
TEST(BrowserDiscovery, LoadsTheStoresOfEveryProfile) {
  const Installation image;
  test::TempDir work;
  const auto users = image.root() / "Users";
  // copy_file fails by default when the target exists, so a file from the image is removed first.
  const auto placeFixture = [&](const char* fixture, const std::filesystem::path& to) {
    std::filesystem::remove(to);
    std::filesystem::copy_file(test::realFixture(std::string("browsers/") + fixture, work.path()), to);
  };
  // The expected counts come from the sqlite3 tool run on the same fixture, so the test carries no
  // fixed numbers; stoul reads the digits and stops at the trailing newline.
  const auto count = [&](const char* fixture, const char* table) {
    const auto file = test::realFixture(std::string("browsers/") + fixture, work.path());
    const auto result = test::runCommand("sqlite3 '" + file.string() + "' 'SELECT count(*) FROM " + table + "'");
    return static_cast<std::size_t>(std::stoul(result.out));
  };
  // Host paths use forward slashes, while the manager reports target paths with backslashes.
  const auto firefox = users / "Alice/AppData/Roaming/Mozilla/Firefox/Profiles/abc.default";
  placeFixture("firefox10-cookies.sqlite.xz", firefox / "cookies.sqlite");
  // The cookies go under Network, the location the first table expects for this profile.
  placeFixture("chrome68-Cookies.xz", users / "Alice/AppData/Local/Google/Chrome/User Data/Default/Network/Cookies");
  placeFixture("chrome-History.xz", users / "Alice/AppData/Local/Google/Chrome/User Data/Default/History");
  const auto ieCache = users / "Alice/AppData/Local/Microsoft/Windows/Temporary Internet Files/Content.IE5";
  // The cache folder is created because placeFixture only copies a file.
  std::filesystem::create_directories(ieCache);
  placeFixture("ie-Content.IE5-index.dat.xz", ieCache / "index.dat");
  // example.com with a cookie in path "a"; ads.example.com refuses cookies
  // (first setting 2) and holds one.
  const std::string opera =
      "00001000 00002000 0001 0002 "
      "01 0006 1E 0003 636F6D 85 "
      "01 000A 1E 0007 6578616D706C65 "
      "02 0004 1D 0001 61 03 0009 10 0001 70 11 0002 7676 85 85 "
      "01 000A 1E 0003 616473 1F 0001 02 03 0009 10 0001 71 11 0002 7777 85 84 "
      "84 84 84";
  // The spaces only make the bytes readable; they are removed before hex decoding.
  auto digits = opera;
  std::erase(digits, ' ');
  const auto bytes = platform::bytesFromHex(digits).value();
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // target is opened.
  std::ofstream(users / "Bob/AppData/Roaming/Opera/Opera/profile/cookies4.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  // Opened after every file is in place.
  const auto target = image.open();
  const TBrowserManager manager(target);
  const std::string alice = "C:\\Users\\Alice\\AppData\\";
  const auto* fox = profileAt(manager, alice + "Roaming\\Mozilla\\Firefox\\Profiles\\abc.default\\");
  const auto* chrome = profileAt(manager, alice + "Local\\Google\\Chrome\\User Data\\Default\\");
  const auto* bob = profileAt(manager, "C:\\Users\\Bob\\AppData\\Roaming\\Opera\\Opera\\profile\\");
  // All three profiles must exist before their stores are read.
  ASSERT_TRUE(fox && chrome && bob);
  // Each store's item count is compared with the row count of the matching table.
  EXPECT_EQ(fox->StoreItems[ctCookies].items().size(), count("firefox10-cookies.sqlite.xz", "moz_cookies"));
  EXPECT_EQ(chrome->StoreItems[ctCookies].items().size(), count("chrome68-Cookies.xz", "cookies"));
  EXPECT_EQ(chrome->StoreItems[ctHistory].items().size(), count("chrome-History.xz", "visits"));

  // Every address entry of the URL cache, its file in its cache folder.
  const auto* ie = profileAt(manager, "HKU\\S-1-5-21-5555555555-6666666666-7777777777-1001\\");
  ASSERT_NE(ie, nullptr);
  // Counts the URL records an external cache exporter lists for the same index.dat; the exporter's
  // error output is discarded.
  const auto exported = test::runCommand("msiecfexport '" + (ieCache / "index.dat").string() +
                                         "' 2>/dev/null | grep -c '^Record type.*URL'");
  // Compared only when the pipeline succeeds, so the test still runs where the exporter is
  // missing; grep -c also exits non-zero when it counts nothing.
  if (exported.status == 0) {
    EXPECT_EQ(ie->StoreItems[ctCache].items().size(), std::stoul(exported.out));
  }
  // at(0) throws on an empty list rather than reading past it.
  const auto& first = ie->StoreItems[ctCache].items().at(0);
  EXPECT_EQ(first.Path, "http://static-hp-neu.s-msn.com/sc/54/4f1880.ico");
  EXPECT_EQ(first.CacheFile, alice + "Local\\Microsoft\\Windows\\Temporary Internet Files\\Content.IE5\\ENG3X4ZR\\4f1880[1].ico");

  // Favorites: internet shortcuts only, with the subfolder they lie in.
  const auto& favorites = ie->StoreItems[ctBookmarks].items();
  // Only the two internet shortcuts are listed, not other files among the favorites.
  ASSERT_EQ(favorites.size(), 2u);
  EXPECT_EQ(ie->ItemCaption(favorites[0], ctBookmarks), "Home (http://home.test/)");
  // A shortcut at the top of the favorites has an empty Path; one in a subfolder gets that folder
  // with a leading backslash.
  EXPECT_EQ(favorites[0].Path, "");
  EXPECT_EQ(favorites[1].Host, "http://tracker.test/");
  EXPECT_EQ(favorites[1].Path, "\\Links");

  // The start pages of prefs.js, every one listed.
  const auto& pages = fox->StoreItems[ctPages].items();
  // Four start pages, kept in an order the checks below rely on by index.
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[1].Name, "browser.startup.homepage");
  EXPECT_EQ(pages[1].Content, "about:home");
  // A page with empty content is still listed.
  EXPECT_EQ(pages[0].Content, "");

  const auto& cookies = bob->StoreItems[ctCookies].items();
  // One cookie, since the cookie of the refusing domain is left out.
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(bob->ItemCaption(cookies[0], ctCookies), "example.com/a (p)");
  EXPECT_EQ(cookies[0].Content, "vv");

  // The places store of the fixture is text, not a database: named in the log.
  EXPECT_TRUE(std::any_of(manager.FLog().begin(), manager.FLog().end(), [](const std::string& line) {
    return line.rfind("- Cannot", 0) == 0 && line.find("places.sqlite") != std::string::npos;
  }));
}

// Internet Explorer's pages come from the registry once the page list is
// given; its cache database is only looked at: a damaged one is named in
// the log, the other stores still load, and the file stays as it was.
TEST(BrowserDiscovery, InternetExplorerPagesAndCacheDatabase) {
  const Installation image;
  // create_directories makes the database's folder if the image lacks it.
  const auto database = image.root() / "Users/Alice/AppData/Local/Microsoft/Windows/WebCache/WebCacheV01.dat";
  std::filesystem::create_directories(database.parent_path());
  // Plain text in place of a database, so reading it must fail.
  const std::string damaged = "no ESE database";
  std::ofstream(database, std::ios::binary) << damaged;
  const auto target = image.open();
  // Not const, because LoadPages changes the manager's profiles.
  TBrowserManager manager(target, {bInternetExplorer});
  manager.LoadPages(target.registry(),
                    {"0|HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main\\Start Page"});
  // Asking for bInternetExplorer gives exactly one profile on this image.
  ASSERT_EQ(manager.FProfiles().size(), 1u);
  const auto& ie = manager.FProfiles()[0];
  EXPECT_EQ(ie.WebCachePath, "C:\\Users\\Alice\\AppData\\Local\\Microsoft\\Windows\\WebCache\\WebCacheV01.dat");
  // The bookmarks still load although the cache database cannot be read.
  EXPECT_EQ(ie.StoreItems[ctBookmarks].items().size(), 2u);
  const auto& pages = ie.StoreItems[ctPages].items();
  ASSERT_EQ(pages.size(), 1u);
  // The page comes from the image's registry value named in the list.
  EXPECT_EQ(pages[0].Content, "http://alice.example/home");
  EXPECT_TRUE(std::any_of(manager.FLog().begin(), manager.FLog().end(), [&](const std::string& line) {
    // Only the start of the line is fixed; the reason after the colon is not checked.
    return line.rfind("- Cannot read " + ie.WebCachePath + ": ", 0) == 0;
  }));
  // Reading the file back shows it was neither rewritten nor removed.
  std::ifstream in(database, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
}

TEST(BrowserDiscovery, VersionsComeFromTheProgramFiles) {
  const Installation image;
  const auto program = test::samplePe();  // file version 1.2.3.4
  // Creates the parent folders and writes the same program file at each place.
  const auto place = [&](const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(program.data()), static_cast<std::streamsize>(program.size()));
  };
  place(image.root() / "Users/Alice/AppData/Local/Google/Chrome/Application/chrome.exe");
  place(image.root() / "Program Files/Opera/Opera.exe");
  // Bob's settings name the program's folder through the skin they use.
  place(image.root() / "Apps/Opera 9/Opera.exe");
  const auto settings = image.root() / "Users/Bob/AppData/Roaming/Opera/Opera/profile/opera.ini";
  // The image's settings file is replaced so that Button Set points into the folder where a
  // program was just placed.
  std::filesystem::remove(settings);
  // CRLF line endings in the settings text.
  std::ofstream(settings) << "[User Prefs]\r\nButton Set=C:\\Apps\\Opera 9\\skin\\standard_skin.zip\r\n";
  const auto target = image.open();
  const TBrowserManager manager(target, {bChrome, bOpera, bOpera7});
  const auto* chrome =
      profileAt(manager, "C:\\Users\\Alice\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\");
  const auto* opera = profileAt(manager, "C:\\Program Files\\Opera\\profile\\");
  ASSERT_TRUE(chrome && opera);
  // With true the caption gains the version read from the placed program; with false it does not.
  EXPECT_EQ(chrome->ProfileCaption(true), "Chrome (1.2.3.4): Alice (Default)");
  EXPECT_EQ(chrome->ProfileCaption(false), "Chrome: Alice (Default)");
  EXPECT_EQ(opera->ProfileCaption(true), "Opera 7+ (1.2.3.4): Alice");
  const auto* bob = profileAt(manager, "C:\\Users\\Bob\\AppData\\Roaming\\Opera\\Opera\\profile\\");
  ASSERT_NE(bob, nullptr);
  // This profile's version comes from the program in the folder its settings name.
  EXPECT_EQ(bob->ProfileCaption(true), "Opera 4+ (1.2.3.4): Bob");

  // Looking for the Opera program itself, folders qualify by the program
  // rather than by their settings.
  const TBrowserManager application(target, {bOperaApp});
  ASSERT_EQ(application.FProfiles().size(), 1u);
  // The found folder is the program folder itself, and its profile reports bOpera as type.
  EXPECT_EQ(application.FProfiles()[0].ProfileLocation, "C:\\Program Files\\Opera\\");
  EXPECT_EQ(application.FProfiles()[0].BrowserType, bOpera);
}

TEST(BrowserDiscovery, LocalRootBesideTheRoamingOne) {
  struct Case {
    const char* roaming;
    const char* local;
  };
  // "ROAMING" in any case is replaced by "Local" and what follows is kept; a path without a
  // Roaming component gives an empty string.
  const Case cases[] = {
      {"C:\\Users\\Bob\\AppData\\Roaming\\", "C:\\Users\\Bob\\AppData\\Local\\"},
      {"D:\\profiles\\bob\\ROAMING\\x\\", "D:\\profiles\\bob\\Local\\x\\"},
      {"C:\\Documents and Settings\\Bob\\Application Data\\", ""},
  };
  // The input path is printed on failure.
  for (const auto& c : cases) EXPECT_EQ(localRootBeside(c.roaming), c.local) << c.roaming;
}

TEST(BrowserDiscovery, AnEmptySetFindsNothingAndLogsNothing) {
  const Installation image;
  const auto target = image.open();
  // With an empty BrowserSet neither profiles nor log lines may appear, not even from the user
  // lookups.
  const TBrowserManager manager(target, BrowserSet{});
  EXPECT_TRUE(manager.FProfiles().empty());
  EXPECT_TRUE(manager.FLog().empty());
}

}  // namespace
}  // namespace kv::browsers
