// The cache database of Internet Explorer 10 and later is listed only; what
// is not such a database is refused with the file named, as esedbexport
// refuses it too. No real WebCacheV01.dat is among the fixtures and nothing
// here writes ESE databases, so listing a sound one is not shown here.
#include "browsers/web_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browsers/sqlite_store.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::browsers {
namespace {
namespace fs = std::filesystem;

// An ESE database header: the checksum, then the signature 0x89ABCDEF
// and the format version 0x620; the rest is zeros.
std::string eseHeaderOnly(std::size_t size) {
  std::string bytes(size, '\0');
  const unsigned char head[] = {0, 0, 0, 0, 0xEF, 0xCD, 0xAB, 0x89, 0x20, 0x06, 0, 0};
  for (std::size_t i = 0; i < sizeof head && i < size; ++i) bytes[i] = static_cast<char>(head[i]);
  return bytes;
}

TEST(WebCache, RefusesWhatIsNoCacheDatabase) {
  const test::TempDir dir;
  const fs::path folder = dir.path() / "C" / "WebCache";
  fs::create_directories(folder);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "not a database at all\n"},
      {"header cut short", eseHeaderOnly(200)},
      {"header and empty pages", eseHeaderOnly(3 * 4096)},
      {"sqlite database", std::string("SQLite format 3\0", 16) + std::string(4080, '\0')},
  };
  platform::DriveMap drives;
  drives.map('C', dir.path() / "C");
  const platform::FileOps files(drives);
  for (const auto& c : cases) {
    std::ofstream(folder / "WebCacheV01.dat", std::ios::binary | std::ios::trunc) << c.bytes;
    try {
      const auto entries = listWebCache(files, "C:\\WebCache\\WebCacheV01.dat");
      ADD_FAILURE() << c.what << ": listed " << entries.size() << " entries";
    } catch (const StoreError& error) {
      EXPECT_NE(std::string(error.what()).find("C:\\WebCache\\WebCacheV01.dat"), std::string::npos)
          << c.what << ": " << error.what();
    }
    const auto tool = test::runCommand("esedbexport -t '" + (dir.path() / "export").string() + "' '" +
                                       (folder / "WebCacheV01.dat").string() + "' >/dev/null 2>&1");
    EXPECT_NE(tool.status, 0) << c.what << ": esedbexport read it";
  }
  EXPECT_THROW(listWebCache(files, "C:\\WebCache\\Missing.dat"), StoreError);
}

}  // namespace
}  // namespace kv::browsers
