// Many subkeys of one key written straight into the hive's bytes: read back
// by hivex, by hivexregedit and by reglookup, with the hive small, the keys
// already there untouched, and the hive's bookkeeping (security references,
// sequence numbers, checksum) right by a count of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/hive_create.h"
#include "platform/hive_file.h"
#include "platform/reg_export.h"
#include "platform/registry.h"
#include "platform/registry_error.h"
#include "platform/text_codec.h"
#include "support/file_bytes.h"
#include "support/real_fixtures.h"
#include "support/reg_canonical.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;
using test::fileBytes;
using test::TempDir;

void writeBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b.at(at)) | static_cast<std::uint32_t>(b.at(at + 1)) << 8 |
         static_cast<std::uint32_t>(b.at(at + 2)) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t xorOfHeader(const std::vector<std::uint8_t>& b) {
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < 508; at += 4) sum ^= le32(b, at);
  return sum;
}

// What a walk over every cell of every bin finds: each security cell's
// reference count beside the number of key cells that use it.
struct CellCensus {
  std::map<std::uint32_t, std::uint32_t> claimed;
  std::map<std::uint32_t, std::uint32_t> used;
  bool binsAdd = true;  // the cells of each bin fill it exactly
};

CellCensus census(const std::vector<std::uint8_t>& b) {
  CellCensus c;
  const std::size_t end = 0x1000 + le32(b, 0x28);
  for (std::size_t bin = 0x1000; bin < end;) {
    const std::uint32_t binSize = le32(b, bin + 8);
    std::size_t cell = bin + 0x20;
    while (cell < bin + binSize) {
      const auto raw = static_cast<std::int32_t>(le32(b, cell));
      const std::size_t size = static_cast<std::size_t>(raw < 0 ? -static_cast<std::int64_t>(raw) : raw);
      if (size == 0) break;
      if (raw < 0 && b.at(cell + 4) == 'n' && b.at(cell + 5) == 'k') ++c.used[le32(b, cell + 4 + 0x2C)];
      if (raw < 0 && b.at(cell + 4) == 's' && b.at(cell + 5) == 'k')
        c.claimed[static_cast<std::uint32_t>(cell - 0x1000)] = le32(b, cell + 4 + 0x0C);
      cell += size;
    }
    c.binsAdd = c.binsAdd && cell == bin + binSize;
    bin += binSize;
  }
  return c;
}

void expectSoundBookkeeping(const fs::path& file) {
  const auto b = fileBytes(file);
  EXPECT_EQ(le32(b, 4), le32(b, 8)) << "sequence numbers";
  EXPECT_EQ(le32(b, 0x1FC), xorOfHeader(b)) << "checksum";
  EXPECT_EQ(b.size(), 0x1000 + le32(b, 0x28)) << "bins size";
  const CellCensus c = census(b);
  EXPECT_TRUE(c.binsAdd);
  EXPECT_EQ(c.claimed, c.used) << "security cell reference counts";
}

// Subkey names below `parent` ("Software\\Zone") as each outside reader lists
// them, folded.
std::multiset<std::string> namesFromHivexregedit(const fs::path& file, const std::string& parent) {
  const auto exported = test::runCommand("hivexregedit --export '" + file.string() + "' '\\" + parent + "'");
  EXPECT_EQ(exported.status, 0);
  std::multiset<std::string> names;
  const std::string prefix = parent.empty() ? "" : foldCase(parent) + "\\";
  for (const auto& line : test::canonicalFromHivexregedit(exported.out)) {
    if (line.find('\t') != std::string::npos || line.rfind(prefix, 0) != 0) continue;
    const std::string rest = line.substr(prefix.size());
    if (!rest.empty() && rest.find('\\') == std::string::npos) names.insert(rest);
  }
  return names;
}

std::multiset<std::string> namesFromReglookup(const fs::path& file, const std::string& parent) {
  std::string path = parent.empty() ? "" : "/" + parent;
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::string filter = path.empty() ? "" : "-p '" + path + "' ";
  const auto listed = test::runCommand("reglookup -H -t KEY " + filter + "'" + file.string() + "' 2>/dev/null");
  EXPECT_EQ(listed.status, 0);
  std::multiset<std::string> names;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    const std::string key = line.substr(0, line.find(','));
    if (key.size() <= path.size() + 1 || key.rfind(path + "/", 0) != 0) continue;
    const std::string rest = key.substr(path.size() + 1);
    if (rest.find('/') == std::string::npos) names.insert(foldCase(rest));
  }
  return names;
}

std::vector<std::string> numberedNames(const std::string& stem, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(stem + std::to_string(i) + ".example");
  return names;
}

std::vector<KeyPath> below(const KeyPath& parent, const std::vector<std::string>& names) {
  std::vector<KeyPath> keys;
  for (const auto& name : names) {
    keys.push_back(parent);
    keys.back().push_back(name);
  }
  return keys;
}

TEST(HiveSubkeyBatch, ManyKeysBesideExistingOnesReadBackEverywhere) {
  TempDir dir;
  const fs::path file = dir.path() / "NTUSER.DAT";
  createEmptyHive(file);
  const KeyPath parent{"Software", "Zone"};
  {
    HiveFile hive(file, {});
    hive.setValue({"Software", "Zone", "Existing.com"}, {"*", REG_DWORD_T, regDwordData(2)});
    hive.setValue({"Software", "Zone", "MixedCase.Org", "www"}, {"http", REG_DWORD_T, regDwordData(4)});
    hive.setValue({"Software", "Other"}, {"kept", REG_SZ_T, regStringData("yes")});
    hive.commit();
  }
  std::vector<std::string> names = numberedNames("Site", 12000);
  names.push_back("mixedcase.ORG");  // already there in another case
  names.push_back("site7.EXAMPLE");  // a repeat within the batch
  names.push_back("Grüße.de");       // Latin-1: stored one byte a character
  names.push_back("пример.рф");      // stored as UTF-16
  {
    HiveFile hive(file, dir.path() / "copies");
    hive.createKeys(below(parent, names));
    hive.setValue({"Software", "Zone", "Site42.example"}, {"*", REG_DWORD_T, regDwordData(4)});
    hive.commit();
  }
  EXPECT_LT(fs::file_size(file), 3u * 1024 * 1024);
  expectSoundBookkeeping(file);

  HiveFile again(file, {});
  const auto listed = again.subkeyNames(parent);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 12004u);
  EXPECT_TRUE(again.keyExists({"Software", "Zone", "GRÜSSE.DE"}) || again.keyExists({"Software", "Zone", "grüße.de"}));
  EXPECT_TRUE(again.keyExists({"Software", "Zone", "ПРИМЕР.РФ"}));
  EXPECT_EQ(again.value({"Software", "Zone", "existing.com"}, "*")->data, regDwordData(2));
  EXPECT_EQ(again.value({"Software", "Zone", "MixedCase.Org", "www"}, "http")->data, regDwordData(4));
  EXPECT_EQ(again.storedCase({"Software", "Zone", "mixedcase.org"})->back(), "MixedCase.Org");
  EXPECT_EQ(again.value({"Software", "Zone", "site42.example"}, "*")->data, regDwordData(4));
  EXPECT_EQ(again.value({"Software", "Other"}, "kept")->data, regStringData("yes"));
  EXPECT_EQ(again.readFault(), "");

  // hivexregedit prints a Latin-1 name in Latin-1: the plain ones are compared.
  const auto plain = [](std::multiset<std::string> list) {
    std::erase_if(
        list, [](const std::string& n) { return std::any_of(n.begin(), n.end(), [](char c) { return c & 0x80; }); });
    return list;
  };
  std::multiset<std::string> expected;
  for (const auto& name : *listed) expected.insert(foldCase(name));
  const auto fromHivexregedit = namesFromHivexregedit(file, "Software\\Zone");
  EXPECT_EQ(fromHivexregedit.size(), expected.size());
  EXPECT_EQ(plain(fromHivexregedit), plain(expected));
  const auto fromReglookup = namesFromReglookup(file, "Software\\Zone");
  EXPECT_EQ(fromReglookup.size(), expected.size());
  EXPECT_EQ(fromReglookup.count(foldCase("site11999.example")), 1u);
  EXPECT_EQ(fromReglookup.count(foldCase("mixedcase.org")), 1u);

  // The index root written above is read again for the next batch.
  {
    HiveFile hive(file, {});
    hive.createKeys(below(parent, numberedNames("Later", 100)));
    hive.commit();
  }
  expectSoundBookkeeping(file);
  EXPECT_EQ(HiveFile(file, {}).subkeyNames(parent)->size(), 12104u);
}

// The keys already there came in lists of every form Windows writes: a
// fast leaf, a hash leaf, an index root over hash leaves, a plain index leaf.
TEST(HiveSubkeyBatch, ReadsEveryFormOfSubkeyListAlreadyThere) {
  TempDir dir;
  struct Case {
    const char* fixture;
    std::string parent;
  };
  const Case cases[] = {
      {"hives/NTUSER.DAT.xz", ""},    // lf
      {"hives/UsrClass.dat.xz", ""},  // lf, in the copy its logs bring up to date
      {"hives/SYSTEM.xz", "ControlSet001\\Control\\CriticalDeviceDatabase"},  // ri over lh
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.parent);
    const fs::path file = test::realFixture(c.fixture, dir.path());
    for (const char* log : {".LOG1.xz", ".LOG2.xz"})
      if (fs::exists(test::realFixturesDir() /
                     (std::string(c.fixture).substr(0, std::string(c.fixture).size() - 3) + log)))
        test::realFixture(std::string(c.fixture).substr(0, std::string(c.fixture).size() - 3) + log, dir.path());
    KeyPath parentPath;
    std::istringstream parts(c.parent);
    for (std::string part; std::getline(parts, part, '\\');) parentPath.push_back(part);
    std::multiset<std::string> before = namesFromHivexregedit(file, c.parent);
    ASSERT_FALSE(before.empty());
    {
      HiveFile hive(file, {});
      hive.createKeys(below(parentPath, numberedNames("Added", 700)));
      hive.commit();
    }
    expectSoundBookkeeping(file);
    for (const auto& name : numberedNames("added", 700)) before.insert(foldCase(name));
    EXPECT_EQ(namesFromHivexregedit(file, c.parent), before);
    EXPECT_EQ(namesFromReglookup(file, c.parent).size(), before.size());
  }
}

// The file offset of the key cell named `name` (unique in the small hives
// of these tests), found by walking every cell.
std::size_t keyCellNamed(const std::vector<std::uint8_t>& b, const std::string& name) {
  const std::size_t end = 0x1000 + le32(b, 0x28);
  for (std::size_t bin = 0x1000; bin < end; bin += le32(b, bin + 8)) {
    for (std::size_t cell = bin + 0x20; cell < bin + le32(b, bin + 8);) {
      const auto raw = static_cast<std::int32_t>(le32(b, cell));
      if (raw < 0 && b.at(cell + 4) == 'n' && b.at(cell + 5) == 'k' &&
          std::string(b.begin() + static_cast<long>(cell + 4 + 0x4C),
                      b.begin() + static_cast<long>(cell + 4 + 0x4C +
                                                    (b.at(cell + 4 + 0x48) | b.at(cell + 4 + 0x49) << 8))) == name)
        return cell;
      cell += static_cast<std::size_t>(raw < 0 ? -static_cast<std::int64_t>(raw) : raw);
    }
  }
  ADD_FAILURE() << "no key cell " << name;
  return 0;
}

// A hive whose key "P" holds the subkeys a, b and c; returns the file
// offset of P's key cell.
std::size_t hiveWithThreeSubkeys(const fs::path& file) {
  createEmptyHive(file);
  {
    HiveFile hive(file, {});
    for (const char* name : {"b", "a", "c"}) hive.createKey({"P", name});
    hive.commit();
  }
  return keyCellNamed(fileBytes(file), "P");
}

// Index leaves ("li") hold bare offsets; hivex never writes them, so one is
// made here from the leaf hivex wrote.
TEST(HiveSubkeyBatch, ReadsAnIndexLeafAlreadyThere) {
  TempDir dir;
  const fs::path file = dir.path() / "h";
  const std::size_t parent = hiveWithThreeSubkeys(file);
  auto bytes = fileBytes(file);
  const std::size_t list = 0x1000 + le32(bytes, parent + 4 + 0x1C) + 4;
  bytes.at(list) = 'l';
  bytes.at(list + 1) = 'i';
  for (std::size_t i = 0; i < 3; ++i) put32(bytes, list + 4 + 4 * i, le32(bytes, list + 4 + 8 * i));
  writeBytes(file, bytes);
  {
    HiveFile hive(file, {});
    hive.createKeys(below({"P"}, numberedNames("n", 100)));
    hive.commit();
  }
  expectSoundBookkeeping(file);
  HiveFile again(file, {});
  EXPECT_EQ(again.subkeyNames({"P"})->size(), 103u);
  for (const char* name : {"A", "b", "c", "N99.EXAMPLE"}) EXPECT_TRUE(again.keyExists({"P", name})) << name;
}

TEST(HiveSubkeyBatch, DamagedParentListIsRefusedAndTheFileStaysAsItWas) {
  struct Case {
    const char* damage;
    std::size_t field;  // in the parent's key cell
    std::function<std::uint32_t(std::uint32_t parentCell)> value;
    const char* error;
  };
  const auto fixed = [](std::uint32_t v) { return [v](std::uint32_t) { return v; }; };
  const Case cases[] = {
      {"list offset past the bins", 0x1C, fixed(0x7FFFFFF8), "lies outside the bins"},
      {"list offset not 8-aligned", 0x1C, fixed(0x1004), "lies outside the bins"},
      {"list offset naming the key itself", 0x1C, [](std::uint32_t self) { return self; }, "of no known kind"},
      {"more subkeys than listed", 0x14, fixed(5), "the key says 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    TempDir dir;
    const fs::path file = dir.path() / "h";
    const std::size_t parent = hiveWithThreeSubkeys(file);
    auto bytes = fileBytes(file);
    put32(bytes, parent + 4 + c.field, c.value(static_cast<std::uint32_t>(parent - 0x1000)));
    writeBytes(file, bytes);
    HiveFile hive(file, {});
    try {
      hive.createKeys(below({"P"}, numberedNames("n", 100)));
      ADD_FAILURE() << "no error";
    } catch (const RegistryError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    hive.commit();
    EXPECT_EQ(fileBytes(file), bytes);
  }
}

// An import creates the keys it opens first, then runs its steps in order:
// a key deleted before it is opened is there at the end, one deleted after
// is not.
TEST(HiveSubkeyBatch, ImportOfManyKeysBelowOneParentKeepsItsOrder) {
  TempDir dir;
  const fs::path file = dir.path() / "h";
  createEmptyHive(file);
  Registry reg;
  reg.mount(std::make_shared<HiveFile>(file, fs::path{}), "HKLM\\HIVE");
  const auto op = [](RegOperation::Kind kind, const std::string& key, RegValue value = {}) {
    return RegOperation{kind, RegRoot::LocalMachine, "HIVE\\P\\" + key, std::move(value)};
  };
  std::vector<RegOperation> ops{op(RegOperation::Kind::DeleteKey, "k3")};
  for (int i = 0; i < 200; ++i) {
    const std::string key = "k" + std::to_string(i);
    ops.push_back(op(RegOperation::Kind::OpenKey, key));
    ops.push_back(op(RegOperation::Kind::SetValue, key, {"n", REG_DWORD_T, regDwordData(static_cast<std::uint32_t>(i))}));
  }
  ops.push_back(op(RegOperation::Kind::DeleteKey, "K7"));
  const ImportResult result = importOperations(reg, ops);
  EXPECT_TRUE(result.failures.empty()) << result.failures.front();
  EXPECT_EQ(result.applied, ops.size());
  reg.flush();
  expectSoundBookkeeping(file);
  EXPECT_EQ(reg.subkeys(RegRoot::LocalMachine, "HIVE\\P").size(), 199u);
  EXPECT_EQ(reg.numberValue(RegRoot::LocalMachine, "HIVE\\P\\k3", "n"), 3u);
  EXPECT_EQ(reg.numberValue(RegRoot::LocalMachine, "HIVE\\P\\k199", "n"), 199u);
  EXPECT_FALSE(reg.keyExists(RegRoot::LocalMachine, "HIVE\\P\\k7"));
}

}  // namespace
}  // namespace kv::platform
