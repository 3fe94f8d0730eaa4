// Real Internet Explorer cache and history indexes, read as msiecfexport
// (libmsiecf) reads them: the same records in the same order, with their
// addresses, cache files and times.
#include "browsers/ie_cache_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::browsers {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A record as msiecfexport prints it, the fields this reader gives.
struct Printed {
  // The defaulted == compares all four fields, so two vectors of records compare element by
  // element and in order.
  std::string type, location, fileName, primaryTime;
  bool operator==(const Printed&) const = default;
};

// Lets gtest print a mismatching record readably.
std::ostream& operator<<(std::ostream& out, const Printed& p) {
  return out << p.type << " " << p.location << " " << p.fileName << " " << p.primaryTime;
}

// The text after the first ": "; a line without one gives an empty string.
std::string field(const std::string& line) {
  const auto colon = line.find(": ");
  return colon == std::string::npos ? std::string() : line.substr(colon + 2);
}

// Runs msiecfexport with stderr discarded. Each "Record type" line opens a new record, and the
// lines after it fill that record's fields. A field the tool does not print stays empty.
std::vector<Printed> exported(const std::filesystem::path& file) {
  const auto result = test::runCommand("msiecfexport '" + file.string() + "' 2>/dev/null");
  std::vector<Printed> records;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 only matches at the start, so this is a starts-with test.
    if (line.rfind("Record type", 0) == 0) {
      auto type = field(line);
      // Pads "URL" to four characters, the form in which the parser reports that type (see "URL "
      // below).
      records.push_back({type == "URL" ? "URL " : type, {}, {}, {}});
    } else if (records.empty()) {
      // Lines before the first record belong to the file header and are skipped, so back() is
      // never called on an empty vector.
      continue;
    } else if (line.rfind("Location", 0) == 0) {
      records.back().location = field(line);
    } else if (line.rfind("Filename", 0) == 0) {
      records.back().fileName = field(line);
    } else if (line.rfind("Primary time", 0) == 0) {
      records.back().primaryTime = field(line);
    }
  }
  return records;
}

// "Aug 25, 2015 11:05:20.262000000", as msiecfexport writes a FILETIME.
std::string printedTime(platform::FileTime time) {
  // A zero time prints nothing, matching the empty field left for a record whose tool output has
  // no primary time.
  if (time == 0) return {};
  // FILETIME counts 100 ns ticks since 1601. Dividing by 10^7 gives seconds, and subtracting
  // 11644473600, the seconds from 1601 to 1970, gives Unix time.
  const std::time_t seconds = static_cast<std::time_t>(time / 10000000 - 11644473600ull);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%b %d, %Y %H:%M:%S", &parts);
  char fraction[16];
  // The leftover ticks are seven digits, and "00" pads them to nine, e.g. 2620000 ticks print as
  // ".262000000".
  std::snprintf(fraction, sizeof fraction, ".%07llu00", static_cast<unsigned long long>(time % 10000000));
  return std::string(text) + fraction;
}

TEST(IeCacheIndex, RealIndexesReadAsLibmsiecfReadsThem) {
  // The comparison needs the external tool, so the test skips without it.
  if (test::runCommand("command -v msiecfexport").status != 0) GTEST_SKIP() << "msiecfexport is not installed";
  for (const char* fixture : {"ie-Content.IE5-index.dat.xz", "ie-History.IE5-index.dat.xz"}) {
    SCOPED_TRACE(fixture);
    test::TempDir dir;
    const auto file = test::realFixture(std::string("browsers/") + fixture, dir.path());
    std::ifstream in(file, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    const auto index = parseIeCacheIndex(bytes);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->version, "5.2");
    std::vector<Printed> ours;
    for (const auto& entry : index->entries) {
      ours.push_back({entry.type, entry.location, entry.fileName, printedTime(entry.primaryTime)});
    }
    const auto theirs = exported(file);
    // Guards against an empty tool output making the comparison pass vacuously.
    ASSERT_FALSE(theirs.empty());
    // Same records, same order, same four fields.
    EXPECT_EQ(ours, theirs);
  }
}

// After removing entries, libmsiecf reads every other entry as before and
// finds nothing of the removed ones, not even as recoverable.
TEST(IeCacheIndex, RemovedEntriesAreGoneForOtherReadersToo) {
  if (test::runCommand("command -v msiecfexport").status != 0) GTEST_SKIP() << "msiecfexport is not installed";
  test::TempDir dir;
  const auto file = test::realFixture("browsers/ie-Content.IE5-index.dat.xz", dir.path());
  std::ifstream in(file, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  const auto index = parseIeCacheIndex(bytes);
  ASSERT_TRUE(index && index->entries.size() > 10);
  // Two cache entries with files in different folders, and a redirection.
  std::vector<std::uint32_t> removed;
  std::vector<std::string> removedLocations;
  for (const auto& entry : index->entries) {
    // Takes the first two "URL " entries, then the first "REDR" entry after them, keeping their
    // offsets for removal and their locations for filtering the tool's output.
    const bool wanted = (entry.type == "URL " && removed.size() < 2) || (entry.type == "REDR" && removed.size() == 2);
    if (wanted) {
      removed.push_back(entry.offset);
      removedLocations.push_back(entry.location);
    }
  }
  // The fixture must contain all three kinds, or the rest of the test means nothing.
  ASSERT_EQ(removed.size(), 3u);
  const auto changed = withoutIeCacheEntries(bytes, removed);
  ASSERT_TRUE(changed.has_value());
  const auto written = dir.path() / "index.dat";
  std::ofstream(written, std::ios::binary)
      .write(reinterpret_cast<const char*>(changed->data()), static_cast<std::streamsize>(changed->size()));

  auto expected = exported(file);
  // The tool's output for the untouched file, minus every record at a removed location, must equal
  // its output for the changed file.
  std::erase_if(expected, [&](const Printed& p) {
    return std::find(removedLocations.begin(), removedLocations.end(), p.location) != removedLocations.end();
  });
  EXPECT_EQ(exported(written), expected);
  // msiecfinfo must report zero recovered items, so the removed records left nothing the tool can
  // still read.
  EXPECT_NE(test::runCommand("msiecfinfo '" + written.string() + "'").out.find("Number of recovered items\t: 0"),
            std::string::npos);
  // The reader itself now sees exactly three fewer entries.
  EXPECT_EQ(parseIeCacheIndex(*changed)->entries.size(), index->entries.size() - 3);

  // An offset that is no entry changes nothing.
  EXPECT_FALSE(withoutIeCacheEntries(bytes, {0x4000}).has_value());
}

TEST(IeCacheIndex, FoldersAndDamagedIndexes) {
  test::TempDir dir;
  const auto file = test::realFixture("browsers/ie-Content.IE5-index.dat.xz", dir.path());
  std::ifstream in(file, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  const auto index = parseIeCacheIndex(bytes);
  ASSERT_TRUE(index.has_value());
  // The index names four cache folders, and the first name is checked.
  ASSERT_EQ(index->directories.size(), 4u);
  EXPECT_EQ(index->directories[0], "ENG3X4ZR");

  // Cut short, the records beyond the end are passed over.
  const auto cut = parseIeCacheIndex(std::span(bytes).first(0x6200));
  ASSERT_TRUE(cut.has_value());
  EXPECT_LT(cut->entries.size(), index->entries.size());

  // A hash table that names itself as the next one ends the chain.
  auto looped = bytes;
  const std::uint32_t table = 0x5000;
  // Writes the table's own offset 0x5000 into its field at byte 8. The walk must stop there and
  // still find every entry, with no endless loop and no table read twice.
  std::memcpy(looped.data() + table + 8, &table, 4);
  EXPECT_EQ(parseIeCacheIndex(looped)->entries.size(), index->entries.size());

  // No bytes, a 20-byte prefix and 64 bytes of 'x' are all rejected with nullopt.
  for (const Bytes& wrong : {Bytes{}, Bytes(bytes.begin(), bytes.begin() + 20), Bytes(64, 'x')}) {
    EXPECT_FALSE(parseIeCacheIndex(wrong).has_value());
  }
}

}  // namespace
}  // namespace kv::browsers
