// Removing marked items from each family's stores: exactly the marked rows,
// lines, cookies and entries leave the browser's files, everything else
// stays byte for byte, every changed file is backed up first, and a store
// whose backup fails is not changed at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browsers/ie_cache_index.h"
#include "browsers/opera_files.h"
#include "browsers/store_loading.h"
#include "browsers/store_validation.h"
#include "platform/drive_map.h"
#include "platform/file_ops.h"
#include "platform/hex_text.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::browsers {
namespace {

namespace fs = std::filesystem;

// The whole file as raw bytes, so comparisons catch any changed byte.
std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, so nested profile paths can be written directly.
void writeBytes(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns sqlite3's raw output, one line per row with a trailing newline, so expected strings end
// in "\n".
std::string sqlite(const fs::path& file, const std::string& sql) {
  const auto result = test::runCommand("sqlite3 '" + file.string() + "' \"" + sql + "\"");
  EXPECT_EQ(result.status, 0) << sql << "\n" << result.out;
  return result.out;
}

// A drive C: in a temporary folder, and a profile whose stores lie on it.
class Drive {
 public:
  Drive() : files_(drives_) { drives_.map('C', dir_.path()); }
  // Drops the "C:\" prefix and turns backslashes into slashes: "C:\Profile\Cookies" maps to
  // Profile/Cookies under the temporary folder.
  fs::path host(const std::string& windowsPath) const {
    auto relative = windowsPath.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return dir_.path() / relative;
  }
  const platform::FileOps& files() const { return files_; }

  // Only the one store path is set, so only that store is loaded; gtest streams `faults.front()`
  // only when the expectation fails, that is when faults is not empty.
  TBrowserProfile load(TBrowserType type, ProfileVersionTag tag, TCacheType store, const std::string& path) const {
    TBrowserProfile profile;
    profile.BrowserType = type;
    profile.VersionTag = tag;
    profile.ProfileName = "Alice";
    profile.StorePath[store] = path;
    std::vector<std::string> faults;
    loadStores(files_, TargetTimeZone{}, profile, faults);
    EXPECT_TRUE(faults.empty()) << faults.front();
    return profile;
  }

 private:
  test::TempDir dir_;
  platform::DriveMap drives_;
  platform::FileOps files_;
};

// Either Host or Path may hold the URL, depending on the store, so both are searched.
bool namesTracker(const TCacheItem& item) {
  return (item.Host + item.Path).find("tracker.test") != std::string::npos;
}

// Marks what names tracker.test and notes each file backed up.
struct Recorder {
  std::vector<std::string> backedUp;
  std::string refusal;

  // The first callback decides what is removed (nothing when no item is given); the second records
  // each path in the order asked and answers with `refusal`, which is empty unless a case sets a
  // reason.
  StoreValidation validation() {
    return {[](const TBrowserProfile&, TCacheType, const TCacheItem* item) { return item && namesTracker(*item); },
            [this](const TBrowserProfile&, const std::string& path) {
              backedUp.push_back(path);
              return refusal;
            }};
  }
};

// Validates every store that can be fixed, expecting no fault; the files
// backed up, in order.
std::vector<std::string> validateAll(const Drive& drive, TBrowserProfile& profile) {
  Recorder recorder;
  std::vector<std::string> faults;
  // Only the stores in kFixedStores are validated.
  validateStores(drive.files(), profile, kFixedStores, recorder.validation(), faults);
  EXPECT_TRUE(faults.empty()) << faults.front();
  return recorder.backedUp;
}

// Each case builds a database with sqlite3, first has the backup refused and checks nothing
// changed, then validates for real and checks the rows that remain, integrity and which list items
// were marked.
TEST(StoreValidation, SqliteStoresLoseExactlyTheMarkedRows) {
  struct Case {
    const char* name;
    TBrowserType type;
    ProfileVersionTag tag;
    TCacheType store;
    const char* file;
    const char* setup;
    const char* remaining;  // the query whose rows must be left
    const char* expected;
    std::size_t marked;
  };
  // In the first case rows 1 and 3 differ only in originAttributes, and both must go, so marked is
  // 2.
  const Case cases[] = {
      {"Firefox cookies, one tracker cookie per container", bFirefox, ProfileVersionTag::sqliteStores, ctCookies,
       "cookies.sqlite",
       "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT '', name TEXT, "
       "value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, isSecure INTEGER);"
       "INSERT INTO moz_cookies VALUES (1, '', 'id', 'a', '.tracker.test', '/', 0, 0, 0);"
       "INSERT INTO moz_cookies VALUES (2, '', 'sid', 'b', 'shop.test', '/', 0, 0, 0);"
       "INSERT INTO moz_cookies VALUES (3, '^userContextId=1', 'id', 'a', '.tracker.test', '/', 0, 0, 0);",
       "SELECT id, host FROM moz_cookies ORDER BY id", "2|shop.test\n", 2},
      // Chromium stamps may repeat: rows go by rowid, never by creation time.
      {"Chromium cookies sharing a creation time", bChrome, ProfileVersionTag::unknown, ctCookies, "Cookies",
       "CREATE TABLE cookies (creation_utc INTEGER NOT NULL, host_key TEXT, name TEXT, value TEXT, path TEXT, "
       "expires_utc INTEGER, secure INTEGER, last_access_utc INTEGER);"
       "INSERT INTO cookies VALUES (13300000000000000, 'ads.tracker.test', 'u', 'x', '/', 0, 0, 0);"
       "INSERT INTO cookies VALUES (13300000000000000, 'news.test', 'u', 'y', '/', 0, 0, 0);"
       "INSERT INTO cookies VALUES (13300000000000001, 'news.test', 'v', 'z', '/a', 0, 0, 0);",
       "SELECT host_key, name, value, path FROM cookies ORDER BY rowid", "news.test|u|y|/\nnews.test|v|z|/a\n", 1},
      // A bookmark leaves moz_bookmarks; its page stays in moz_places.
      {"Firefox bookmarks", bFirefox, ProfileVersionTag::sqliteStores, ctBookmarks, "places.sqlite",
       "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT);"
       "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER, "
       "title TEXT, dateAdded INTEGER, lastModified INTEGER);"
       "INSERT INTO moz_places VALUES (1, 'http://tracker.test/', 'T'), (2, 'http://kept.test/', 'K');"
       "INSERT INTO moz_bookmarks VALUES (10, 1, 1, 0, 'T', 0, 0), (11, 1, 2, 0, 'K', 0, 0);",
       "SELECT b.id, p.url FROM moz_bookmarks b LEFT JOIN moz_places p ON b.fk = p.id ORDER BY b.id; "
       "SELECT count(*) FROM moz_places",
       "11|http://kept.test/\n2\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Drive drive;
    const std::string path = std::string("C:\\Profile\\") + c.file;
    // sqlite3 creates the database file but not its folder.
    fs::create_directories(drive.host(path).parent_path());
    sqlite(drive.host(path), c.setup);
    // Taken before the refused run, so the bytes can be compared after it.
    const auto before = fileBytes(drive.host(path));
    auto profile = drive.load(c.type, c.tag, c.store, path);
    const auto listed = profile.StoreItems[c.store].items().size();

    // A store whose backup fails is left as it was.
    Recorder refused;
    refused.refusal = "the recovery folder is full";
    std::vector<std::string> faults;
    validateStores(drive.files(), profile, kFixedStores, refused.validation(), faults);
    // Exactly one fault, naming both the store path and the reason returned by the backup
    // callback.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find(path), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find("the recovery folder is full"), std::string::npos) << faults[0];
    EXPECT_EQ(fileBytes(drive.host(path)), before);

    // Only the changed store is backed up, once.
    EXPECT_EQ(validateAll(drive, profile), std::vector<std::string>{path});
    EXPECT_EQ(sqlite(drive.host(path), c.remaining), c.expected);
    EXPECT_EQ(sqlite(drive.host(path), "PRAGMA integrity_check"), "ok\n");
    // The list keeps its items; the removed ones are marked.
    const auto& items = profile.StoreItems[c.store].items();
    // Unlike the text stores, the SQLite list keeps removed rows and only flags them with
    // ToBeDeleted.
    EXPECT_EQ(items.size(), listed);
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(items.begin(), items.end(),
                                                     [](const TCacheItem& item) { return item.ToBeDeleted; })),
              c.marked);
  }
}

TEST(StoreValidation, TextStoresLoseOnlyTheMarkedLines) {
  struct Case {
    const char* name;
    TBrowserType type;
    TCacheType store;
    const char* file;
    std::string before;
    std::string after;
  };
  // The comment lines and the line that is no cookie are kept as written, and both tracker lines
  // go, the one before the kept cookie and the one after it.
  const std::string header = "# Netscape HTTP Cookie File\r\n# kept as written\r\nnot a cookie line\r\n";
  const std::string kept = "shop.test\tFALSE\t/\tFALSE\t0\tsid\tb\r\n";
  const std::string tracker = ".tracker.test\tTRUE\t/\tFALSE\t0\tid\ta\r\n";
  const std::string html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n    <DT><H3>Toolbar</H3>\n    <DL><p>\n";
  const std::string link = "        <DT><A HREF=\"http://tracker.test/\" ADD_DATE=\"1\">T</A>\n";
  const std::string other = "        <DT><A HREF=\"http://kept.test/\" ADD_DATE=\"2\">K</A>\n";
  const std::string tail = "    </DL><p>\n</DL><p>\n";
  const std::string hotlist = "Opera Hotlist version 2.0\r\n\r\n#FOLDER\r\n\tNAME=Work\r\n\r\n";
  const std::string hotLink = "#URL\r\n\tNAME=T\r\n\tURL=http://tracker.test/\r\n\r\n";
  const std::string hotKept = "#URL\r\n\tNAME=K\r\n\tURL=http://kept.test/\r\n\r\n-\r\n";
  const std::string visit = "Tracker\nhttp://tracker.test/\n1600000000\n";
  const std::string visitKept = "Kept\nhttp://kept.test/\n1600000001\n";
  const Case cases[] = {
      {"cookies.txt", bFirefox, ctCookies, "cookies.txt", header + tracker + kept + tracker, header + kept},
      {"bookmarks.html", bFirefox, ctBookmarks, "bookmarks.html", html + link + other + tail, html + other + tail},
      {"Opera hotlist", bOpera7, ctBookmarks, "opera6.adr", hotlist + hotLink + hotKept, hotlist + hotKept},
      {"Opera history", bOpera7, ctHistory, "global.dat", visit + visitKept, visitKept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Drive drive;
    const std::string path = std::string("C:\\Profile\\") + c.file;
    writeBytes(drive.host(path), c.before);
    auto profile = drive.load(c.type, ProfileVersionTag::textStores, c.store, path);
    ASSERT_FALSE(profile.StoreItems[c.store].items().empty());
    EXPECT_EQ(validateAll(drive, profile), std::vector<std::string>{path});
    EXPECT_EQ(fileBytes(drive.host(path)), c.after);
    // For these stores the removed items also leave the list, so no listed item may still name
    // tracker.test.
    for (const auto& item : profile.StoreItems[c.store].items()) EXPECT_FALSE(namesTracker(item)) << item.Host;
  }
}

// value() throws on bad digits, so a typo stops the test instead of writing an empty file.
std::string hexBytes(std::string digits) {
  std::erase(digits, ' ');
  const auto bytes = platform::bytesFromHex(digits).value();
  return std::string(bytes.begin(), bytes.end());
}

// A record of the Opera formats: tag, two-byte length, payload.
std::string record(std::uint8_t tag, std::string_view payload) {
  std::string out(1, static_cast<char>(tag));
  out += static_cast<char>(payload.size() >> 8);
  out += static_cast<char>(payload.size() & 0xFF);
  return out + std::string(payload);
}

TEST(StoreValidation, OperaCookieFileLosesTheMarkedCookieOnly) {
  const Drive drive;
  const std::string path = "C:\\Opera\\cookies4.dat";
  // tracker.test with cookie p=vv in path "a"; ads.tracker.test refuses
  // cookies (first setting 2) and holds q, which is never listed nor touched;
  // shop.test holds s.
  writeBytes(drive.host(path),
             hexBytes("00001000 00002000 0001 0002 "
                      "01 0007 1E 0004 74657374 85 "
                      "01 000A 1E 0007 747261636B6572 "
                      "02 0004 1D 0001 61 03 0009 10 0001 70 11 0002 7676 85 85 "
                      "01 000A 1E 0003 616473 1F 0001 02 03 0009 10 0001 71 11 0002 7777 85 84 "
                      "84 "
                      "01 0007 1E 0004 73686F70 03 0009 10 0001 73 11 0002 7878 85 84 "
                      "84 84"));
  // Only p and s are listed; q lies under the domain whose first setting is 2, so it never becomes
  // an item.
  auto profile = drive.load(bOpera7, ProfileVersionTag::unknown, ctCookies, path);
  ASSERT_EQ(profile.StoreItems[ctCookies].items().size(), 2u);
  EXPECT_EQ(validateAll(drive, profile), std::vector<std::string>{path});
  // The removed cookie leaves the list, leaving shop.test's cookie.
  ASSERT_EQ(profile.StoreItems[ctCookies].items().size(), 1u);
  EXPECT_EQ(profile.StoreItems[ctCookies].items()[0].Host, "shop.test");

  auto reread = loadO4Cookies(drive.files(), path);
  ASSERT_TRUE(reread.ok());
  auto tree = std::move(reread).value();
  ASSERT_TRUE(tree.complete());
  auto& test = tree.domain(0);
  // Both subdomains of test stay: tracker loses p and keeps ads with q, and shop keeps s.
  ASSERT_EQ(test.domainCount(), 2u);
  EXPECT_TRUE(test.domain(0).cookies().empty());
  ASSERT_EQ(test.domain(0).domainCount(), 1u);
  ASSERT_EQ(test.domain(0).domain(0).cookies().size(), 1u);
  EXPECT_EQ(test.domain(0).domain(0).cookies()[0].cookie->name(), "q");
  ASSERT_EQ(test.domain(1).cookies().size(), 1u);
  EXPECT_EQ(test.domain(1).cookies()[0].cookie->name(), "s");
}

TEST(StoreValidation, OperaCacheDeletesOnlyFilesInsideItsFolder) {
  const Drive drive;
  const std::string folder = "C:\\Opera\\profile\\cache4\\";
  // An entry holds only a URL record (0x03) and a file name record (0x0D) inside the entry record
  // (0x01).
  const auto entry = [](std::string_view url, std::string_view name) {
    return record(0x01, record(0x03, url) + record(0x0D, name));
  };
  const std::string header = hexBytes("00001000 00020000 0001 0002");
  const std::string kept = entry("http://kept.test/", "opr02.tmp");
  writeBytes(drive.host(folder + "dcache4.url"), header + entry("http://tracker.test/a", "..\\..\\victim.txt") +
                                                     entry("http://tracker.test/b", "opr01.tmp") + kept);
  writeBytes(drive.host("C:\\Opera\\victim.txt"), "not the cache's");
  writeBytes(drive.host(folder + "opr01.tmp"), "cached");
  writeBytes(drive.host(folder + "opr02.tmp"), "cached");
  // The cache is loaded from its folder path; the index inside is found from there.
  auto profile = drive.load(bOpera7, ProfileVersionTag::unknown, ctCache, folder);
  ASSERT_EQ(profile.StoreItems[ctCache].items().size(), 3u);

  // Both tracker entries are marked, but only the index and the file inside the folder are backed
  // up, in that order; the entry whose name climbs out of the folder deletes nothing.
  EXPECT_EQ(validateAll(drive, profile), (std::vector<std::string>{folder + "dcache4.url", folder + "opr01.tmp"}));
  EXPECT_TRUE(fs::exists(drive.host("C:\\Opera\\victim.txt")));
  EXPECT_FALSE(fs::exists(drive.host(folder + "opr01.tmp")));
  EXPECT_TRUE(fs::exists(drive.host(folder + "opr02.tmp")));
  // The index keeps its header and the kept entry, byte for byte.
  EXPECT_EQ(fileBytes(drive.host(folder + "dcache4.url")), header + kept);
}

TEST(StoreValidation, InternetExplorerIndexLosesTheMarkedEntries) {
  const Drive drive;
  const std::string folder = "C:\\Users\\Alice\\Temporary Internet Files\\";
  const std::string index = folder + "Content.IE5\\index.dat";
  fs::create_directories(drive.host(index).parent_path());
  fs::copy_file(test::realFixture("browsers/ie-Content.IE5-index.dat.xz", drive.host(folder)), drive.host(index));
  auto profile = drive.load(bInternetExplorer, ProfileVersionTag::unknown, ctCache, folder);
  auto& items = profile.StoreItems[ctCache].items();
  ASSERT_GE(items.size(), 3u);
  // Marked by Path, so the callback can find these items while the list changes.
  const std::vector<std::string> marked{items[0].Path, items[2].Path};
  const auto listed = items.size();

  std::vector<std::string> backedUp;
  const StoreValidation validation{
      [&](const TBrowserProfile&, TCacheType, const TCacheItem* item) {
        return item && std::find(marked.begin(), marked.end(), item->Path) != marked.end();
      },
      [&](const TBrowserProfile&, const std::string& path) {
        backedUp.push_back(path);
        return std::string();
      }};
  std::vector<std::string> faults;
  validateStores(drive.files(), profile, kFixedStores, validation, faults);
  EXPECT_TRUE(faults.empty()) << faults.front();
  // Only index.dat is backed up.
  EXPECT_EQ(backedUp, std::vector<std::string>{index});
  // Here the marked entries leave the list itself.
  EXPECT_EQ(items.size(), listed - 2);

  const auto reread = drive.load(bInternetExplorer, ProfileVersionTag::unknown, ctCache, folder);
  const auto& left = reread.StoreItems[ctCache].items();
  ASSERT_EQ(left.size(), listed - 2);
  for (std::size_t i = 0; i < left.size(); ++i) {
    // Reading the index again gives the same entries in the same order as the list left in memory.
    EXPECT_EQ(left[i].Path, items[i].Path);
    EXPECT_EQ(std::find(marked.begin(), marked.end(), left[i].Path), marked.end());
  }
}

TEST(StoreValidation, ChromiumBookmarksLoseTheMarkedLinksOnly) {
  const Drive drive;
  const std::string path = "C:\\Chrome\\Default\\Bookmarks";
  const auto link = [](const char* id, const char* url) {
    return std::string("{\"id\": \"") + id + "\", \"name\": \"n" + id + "\", \"type\": \"url\", \"url\": \"" + url + "\"}";
  };
  writeBytes(drive.host(path),
             "{\"checksum\": \"0123\", \"roots\": {\"bookmark_bar\": {\"id\": \"1\", \"name\": \"Bar\", "
             "\"type\": \"folder\", \"children\": [" +
                 link("2", "http://tracker.test/") + ", " + link("3", "http://kept.test/") + ", " +
                 link("4", "http://ads.tracker.test/x") + ", " + link("5", "http://also.kept.test/") +
                 "]}}, \"version\": 1}");
  auto profile = drive.load(bChrome, ProfileVersionTag::unknown, ctBookmarks, path);
  ASSERT_EQ(profile.StoreItems[ctBookmarks].items().size(), 4u);
  // Two of the four links name tracker.test, one in its host and one in a subdomain.
  EXPECT_EQ(validateAll(drive, profile), std::vector<std::string>{path});

  const auto json = fileBytes(drive.host(path));
  // The rewritten file carries no checksum key, while the version is kept and written without
  // blanks.
  EXPECT_EQ(json.find("checksum"), std::string::npos) << json;
  EXPECT_NE(json.find("\"version\":1"), std::string::npos) << json;
  const auto reread = drive.load(bChrome, ProfileVersionTag::unknown, ctBookmarks, path);
  std::vector<std::string> left;
  for (const auto& item : reread.StoreItems[ctBookmarks].items()) left.push_back(item.Path + " " + item.Host);
  // Path holds the folder name and Host the URL; the kept links remain in their order.
  EXPECT_EQ(left, (std::vector<std::string>{"Bar http://kept.test/", "Bar http://also.kept.test/"}));
}

}  // namespace
}  // namespace kv::browsers
