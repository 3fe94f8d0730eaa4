// The Opera cookie file and cache index, on hand-made files laid out byte
// by byte: what is read, and that what is written back is the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browsers/opera_cache_index.h"
#include "browsers/opera_cookies.h"
#include "browsers/opera_files.h"
#include "platform/drive_map.h"
#include "platform/file_ops.h"
#include "platform/hex_text.h"
#include "support/temp_dir.h"

namespace kv::browsers {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Hex digits with blanks between the records for reading.
Bytes hex(std::string text) {
  // Blanks are dropped so the constants below can space records apart for reading.
  std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
  auto bytes = platform::bytesFromHex(text);
  // A malformed constant fails the test at once and continues with no bytes.
  EXPECT_TRUE(bytes.has_value()) << text;
  return bytes.value_or(Bytes{});
}

// The two headers differ only in the second word; the tests expect 0x2000 to read 4-byte stamps
// and 0x2001 to read 8-byte ones.
const std::string kHeader2000 = "00001000 00002000 0001 0002 ";
const std::string kHeader2001 = "00001000 00002001 0001 0002 ";

// com > example with the cookie id=1, as the writer lays a tree out: a
// domain's own fields, its cookies, its paths, an end of path, its
// sub-domains, the end of the domain; a last end after the top level.
const std::string kComExample =
    "01 0006 1E 0003 636F6D "
    "85 "
    "01 000A 1E 0007 6578616D706C65 "
    "03 0017 10 0002 6964 11 0001 31 12 0004 5F5E1000 13 0004 5F5E1001 "
    "85 84 "
    "84 "
    "84";

// The same with 8-byte stamps.
const std::string kComExampleWide =
    "01 0006 1E 0003 636F6D "
    "85 "
    "01 000A 1E 0007 6578616D706C65 "
    "03 001F 10 0002 6964 11 0001 31 12 0008 000000005F5E1000 13 0008 000000005F5E1001 "
    "85 84 "
    "84 "
    "84";

// example with path "a" holding a cookie, and an empty path "abcde"; the
// two name lengths are the ones a reader taking the path length for a
// number would swallow.
const std::string kPaths =
    "01 000A 1E 0007 6578616D706C65 "
    "02 0004 1D 0001 61 "
    "03 0009 10 0001 70 11 0002 7676 "
    "85 "
    "02 0008 1D 0005 6162636465 85 "
    "85 84 "
    "84";

// Three domains, the second holding a record of a tag this reader does not
// know.
const std::string kUnknownInSecond =
    "01 0004 1E 0001 61 85 84 "
    "01 0004 1E 0001 62 7E 0001 00 85 84 "
    "01 0004 1E 0001 63 85 84 "
    "84";

// Only the second word sets this apart from the cookie headers, and the cookie reader refuses it
// as unrecognised while the cache reader refuses the cookie header.
const std::string kCacheHeader = "00001000 00020000 0001 0002 ";

// One entry: two relative links before the visit time, which is stored in
// eight bytes, then the file name, the HTTP record and a flag.
const std::string kCacheEntry =
    "01 004D "
    "03 0009 687474703A2F2F782F "
    "04 0004 00000001 "
    "22 000B 23 0001 61 24 0004 00000001 "
    "22 000B 23 0001 62 24 0004 00000002 "
    "05 0008 000000005F5E1000 "
    "0D 0005 6F70723031 "
    "10 0007 16 0004 5F5E2000 "
    "8B";

TEST(OperaCookies, RoundTripsBothVersionsByteForByte) {
  struct Case {
    const char* name;
    std::string file;
    std::uint32_t version;
    std::size_t stampWidth;
  };
  // The wide cookie record's length is 0x1F (31) against 0x17 (23): each of its two stamps is four
  // bytes longer.
  const Case cases[] = {
      {"4-byte stamps", kHeader2000 + kComExample, 0x2000, 4},
      {"8-byte stamps, version kept", kHeader2001 + kComExampleWide, 0x2001, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = hex(c.file);
    auto root = TO4CookieRoot::parse(bytes);
    // `recognised` is about the header; `complete` also needs every record read up to the file's
    // last byte.
    ASSERT_TRUE(root.recognised());
    ASSERT_TRUE(root.complete());
    EXPECT_EQ(root.appVersion(), c.version);
    EXPECT_EQ(root.stampWidth(), c.stampWidth);
    ASSERT_EQ(root.domainCount(), 1u);
    auto& com = root.domain(0);
    ASSERT_EQ(com.domainCount(), 1u);
    auto& example = com.domain(0);
    EXPECT_EQ(example.fullName(), "example.com");
    const auto cookies = example.cookies();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].cookie->name(), "id");
    EXPECT_EQ(cookies[0].cookie->value(), "1");
    // The wide field pads the stamp with leading zero bytes, so both versions read the same
    // number.
    EXPECT_EQ(cookies[0].cookie->expires(), 0x5F5E1000u);
    EXPECT_EQ(cookies[0].cookie->lastUsed(), 0x5F5E1001u);
    // Writing an untouched tree must reproduce the input exactly, stamp width and version
    // included.
    EXPECT_EQ(root.serialize(), bytes);
  }
}

TEST(OperaCookies, PathsKeepTheirCookiesThroughARewrite) {
  const auto bytes = hex(kHeader2000 + kPaths);
  auto root = TO4CookieRoot::parse(bytes);
  ASSERT_TRUE(root.complete());
  // The untouched tree is checked to write back exactly before anything is removed, so any later
  // difference comes from the removal alone.
  EXPECT_EQ(root.serialize(), bytes);

  auto& example = root.domain(0);
  // Path names come back in file order, the empty path included.
  EXPECT_EQ(example.pathNames(), (std::vector<std::string>{"a", "abcde"}));
  auto cookies = example.cookies();
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].path, "a");
  EXPECT_EQ(cookies[0].cookie->value(), "vv");

  // Removing the only cookie keeps the domain and both paths.
  ASSERT_TRUE(example.removeCookie(cookies[0].cookie));
  const auto written = root.serialize();
  ASSERT_TRUE(written.has_value());
  const auto expected = hex(kHeader2000 +
                            "01 000A 1E 0007 6578616D706C65 "
                            "02 0004 1D 0001 61 85 "
                            "02 0008 1D 0005 6162636465 85 "
                            "85 84 84");
  EXPECT_EQ(*written, expected);
  // Reading the written bytes again proves the empty paths are not merely kept in memory.
  auto reread = TO4CookieRoot::parse(*written);
  ASSERT_TRUE(reread.complete());
  EXPECT_EQ(reread.domain(0).pathNames(), (std::vector<std::string>{"a", "abcde"}));
  EXPECT_TRUE(reread.domain(0).cookies().empty());
}

// A domain added under example gets settings set out of tag order, then written, read back and
// found under the same labels.
TEST(OperaCookies, SettingsAndNewDomainsAreWrittenAsTheReaderReadsThem) {
  auto root = TO4CookieRoot::parse(hex(kHeader2000 + kComExample));
  auto& com = root.domain(0);
  auto& blocked = com.domain(0).addDomain("ads");
  blocked.fields().setNumber(o4cookie::kSecondSetting, 2);
  blocked.fields().setNumber(o4cookie::kFirstSetting, 2);
  blocked.fields().setNumber(o4cookie::kFurtherSetting, 1);
  // The full name joins the labels upward with dots, up to the top-level domain.
  EXPECT_EQ(blocked.fullName(), "ads.example.com");

  const auto written = root.serialize();
  ASSERT_TRUE(written.has_value());
  auto reread = TO4CookieRoot::parse(*written);
  ASSERT_TRUE(reread.complete());
  const auto& ads = reread.domain(0).domain(0).domain(0);
  EXPECT_EQ(ads.fullName(), "ads.example.com");
  EXPECT_EQ(ads.fields().number(o4cookie::kFirstSetting), 2u);
  EXPECT_EQ(ads.fields().number(o4cookie::kFurtherSetting), 1u);
  EXPECT_EQ(ads.fields().number(o4cookie::kSecondSetting), 2u);
  // Settings in tag order, each one byte wide, after the name.
  const auto own = hex("1E 0003 616473 1F 0001 02 21 0001 01 25 0001 02");
  EXPECT_NE(std::search(written->begin(), written->end(), own.begin(), own.end()), written->end());

  // The first domain of the reread root is com, so this takes example, and ads beneath it, out of
  // com.
  reread.domain(0).removeDomain(0);
  EXPECT_EQ(reread.domain(0).domainCount(), 0u);
}

// The deep file opens 200 nested domains and closes none, going past the reader's nesting limit.
TEST(OperaCookies, FaultyFilesAreReadUpToTheFaultAndNeverWritten) {
  std::string deep = kHeader2000;
  for (int i = 0; i < 200; ++i) deep += "01 0004 1E 0001 78 ";
  struct Case {
    const char* name;
    std::string file;
    bool recognised;
  };
  const Case cases[] = {
      {"unknown record in the second domain", kHeader2000 + kUnknownInSecond, true},
      {"cut inside a cookie", (kHeader2000 + kComExample).substr(0, 120), true},
      {"domain never ended", kHeader2000 + "01 0004 1E 0001 61 85", true},
      {"text longer than the file", kHeader2000 + "01 00FF 1E 00FE 61", true},
      {"number wider than 8 bytes", kHeader2000 + "01 0004 1E 0001 61 03 000C 12 0009 000000000000000001 85 84 84", true},
      {"bytes after the last end", kHeader2000 + kComExample + " 00", true},
      {"domains nested beyond the limit", deep, true},
      {"cache header", kCacheHeader + "84", false},
      {"short header", "00001000 00002000", false},
  };
  // Every faulty file, recognised or not, must be incomplete and refuse to serialise, so no
  // partial tree can ever be written back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto root = TO4CookieRoot::parse(hex(c.file));
    EXPECT_EQ(root.recognised(), c.recognised);
    EXPECT_FALSE(root.complete());
    EXPECT_FALSE(root.serialize().has_value());
  }
  // What lies before the fault is there to be listed.
  const auto partial = TO4CookieRoot::parse(hex(kHeader2000 + kUnknownInSecond));
  ASSERT_GE(partial.domainCount(), 1u);
  EXPECT_EQ(partial.domain(0).name(), "a");
}

TEST(OperaCacheIndex, EntryRoundTripsWithLinksInOrder) {
  // The entry length 0x4D is 77: records of 12, 7, 14, 14, 11, 8 and 10 bytes plus the single
  // closing byte.
  const auto bytes = hex(kCacheHeader + kCacheEntry + kCacheEntry);
  auto root = TO4CacheRoot::parse(bytes);
  ASSERT_TRUE(root.complete());
  ASSERT_EQ(root.entries().size(), 2u);
  const auto& entry = root.entries()[0];
  EXPECT_EQ(entry.url(), "http://x/");
  EXPECT_EQ(entry.fileName(), "opr01");
  EXPECT_EQ(entry.lastVisited(), 0x5F5E1000u);
  EXPECT_EQ(entry.expires(), 0x5F5E2000u);
  // The two relative-link records are returned in their file order.
  EXPECT_EQ(entry.relativeLinks(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(root.serialize(), bytes);

  // Removing the first entry leaves the header and the second copy byte for byte.
  root.removeEntry(0);
  EXPECT_EQ(root.serialize(), hex(kCacheHeader + kCacheEntry));
}

// Each case must make `complete` false and keep `serialize` empty, recognised header or not.
TEST(OperaCacheIndex, FaultyIndexesAreNeverWritten) {
  struct Case {
    const char* name;
    std::string file;
    bool recognised;
  };
  // 0x40 promises 64 bytes, but only four follow.
  const Case cases[] = {
      {"unknown field in an entry", kCacheHeader + "01 0004 7E 0001 00", true},
      {"entry longer than the file", kCacheHeader + "01 0040 03 0001 61", true},
      {"byte after the last entry", kCacheHeader + kCacheEntry + " 84", true},
      {"cookie header", kHeader2000 + kCacheEntry, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto root = TO4CacheRoot::parse(hex(c.file));
    EXPECT_EQ(root.recognised(), c.recognised);
    EXPECT_FALSE(root.complete());
    EXPECT_FALSE(root.serialize().has_value());
  }
}

TEST(OperaCacheIndex, CacheFileNamesStayInTheirFolder) {
  struct Case {
    const char* name;
    bool kept;
  };
  const Case cases[] = {
      {"opr0001A.tmp", true}, {"..\\..\\x", false}, {"../x", false}, {"C:x", false},
      {"sub\\opr01", false}, {"..", false},         {"...", false}, {". .", false},
      {"", false},
  };
  // Only a plain name is joined onto the folder; parent references, either separator, a drive
  // prefix, names made only of dots and blanks, and the empty name give nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = confinedCacheFile("C:\\Opera\\profile\\cache4\\", c.name);
    EXPECT_EQ(path.has_value(), c.kept);
    if (path) {
      EXPECT_EQ(*path, std::string("C:\\Opera\\profile\\cache4\\") + c.name);
    }
  }
}

// The file stands at the root of the mapped drive C:, and the reader is asked for it in upper
// case.
TEST(OperaFiles, AFileNotReadToItsEndIsLeftAsItWas) {
  test::TempDir dir;
  platform::DriveMap drives;
  drives.map('C', dir.path());
  const platform::FileOps files(drives);
  const auto original = hex(kHeader2000 + kUnknownInSecond);
  std::ofstream(dir.path() / "cookies4.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(original.data()), static_cast<std::streamsize>(original.size()));

  // The upper-case Windows name still opens the lower-case host file.
  auto root = loadO4Cookies(files, "C:\\COOKIES4.DAT");
  ASSERT_TRUE(root.ok()) << root.error().message();
  // The tree stopped at the unknown record, so saving must be refused and the error must name the
  // path given.
  const auto refused = saveO4Cookies(files, "C:\\cookies4.dat", root.value());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().path, "C:\\cookies4.dat");
  std::ifstream in(dir.path() / "cookies4.dat", std::ios::binary);
  // The refused save leaves the file exactly as it was.
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), original);

  const auto sound = hex(kHeader2001 + kComExampleWide);
  // A complete tree saves to a new file, and reading that file back writes the same bytes.
  ASSERT_TRUE(saveO4Cookies(files, "C:\\new.dat", TO4CookieRoot::parse(sound)).ok());
  auto reread = loadO4Cookies(files, "C:\\new.dat");
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(reread.value().serialize(), sound);

  // A missing cache index is an error, not an empty index.
  EXPECT_FALSE(loadO4CacheIndex(files, "C:\\missing\\dcache4.url").ok());
}

}  // namespace
}  // namespace kv::browsers
