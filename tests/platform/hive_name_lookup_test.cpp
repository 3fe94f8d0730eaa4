// Key and value names are decoded once per open hive and looked up by their
// folded form: lookups must agree with what the hive holds, including
// names stored twice, names beyond ASCII, and what our own writes just changed.
#include <gtest/gtest.h>
#include <hivex.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/hive_create.h"
#include "platform/hive_file.h"
#include "platform/reg_export.h"
#include "platform/registry.h"
#include "platform/registry_error.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

RegValue dword(std::string name, std::uint32_t n) { return {std::move(name), REG_DWORD_T, regDwordData(n)}; }

// Replaces the one occurrence of `from` in the file by `to` (same length).
void patch(const fs::path& file, const std::string& from, const std::string& to) {
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const auto at = bytes.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  ASSERT_EQ(bytes.find(from, at + 1), std::string::npos) << from;
  bytes.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// What neither hivex nor our writes make: one key holding two subkeys and
// two values whose names differ only in case. Written under other names,
// then renamed in the file.
void writeDuplicates(const fs::path& file) {
  createEmptyHive(file);
  {
    const std::unique_ptr<hive_h, decltype(&hivex_close)> h(hivex_open(file.c_str(), HIVEX_OPEN_WRITE), &hivex_close);
    ASSERT_NE(h, nullptr);
    const hive_node_h key = hivex_node_add_child(h.get(), hivex_root(h.get()), "Key");
    const hive_node_h first = hivex_node_add_child(h.get(), key, "DupKey");
    const hive_node_h second = hivex_node_add_child(h.get(), key, "DxpKey");
    ASSERT_TRUE(first && second);
    std::uint8_t one[4] = {1, 0, 0, 0}, two[4] = {2, 0, 0, 0};
    hive_set_value mark{const_cast<char*>("Mark"), hive_t_REG_DWORD, 4, reinterpret_cast<char*>(one)};
    ASSERT_EQ(hivex_node_set_values(h.get(), first, 1, &mark, 0), 0);
    hive_set_value values[2] = {{const_cast<char*>("ValueOne"), hive_t_REG_DWORD, 4, reinterpret_cast<char*>(one)},
                                {const_cast<char*>("ValueTwo"), hive_t_REG_DWORD, 4, reinterpret_cast<char*>(two)}};
    ASSERT_EQ(hivex_node_set_values(h.get(), key, 2, values, 0), 0);
    ASSERT_EQ(hivex_commit(h.get(), file.c_str(), 0), 0);
  }
  patch(file, "DxpKey", "DUPKEY");
  patch(file, "ValueTwo", "VALUEONE");
}

TEST(HiveNameLookup, EqualNamesKeepTheFirstAndAllAreListed) {
  TempDir dir;
  const fs::path file = dir.path() / "dups";
  writeDuplicates(file);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  HiveFile hive(file, {});
  EXPECT_EQ(hive.subkeyNames({"key"}), (std::vector<std::string>{"DupKey", "DUPKEY"}));
  EXPECT_EQ(hive.storedCase({"KEY", "dupkey"}), (KeyPath{"Key", "DupKey"}));
  EXPECT_EQ(hive.value({"Key", "dUpKeY"}, "mark"), dword("Mark", 1));
  EXPECT_EQ(hive.value({"Key"}, "valueONE"), dword("ValueOne", 1));
  EXPECT_EQ(hive.values({"Key"}), (std::vector<RegValue>{dword("ValueOne", 1), dword("VALUEONE", 2)}));
}

// Few siblings are compared one by one, many are looked up by hash: both
// must see the hive's own writes at once, before any commit.
TEST(HiveNameLookup, LookupsFollowTheHivesOwnWrites) {
  for (const int siblings : {3, 40}) {
    SCOPED_TRACE(siblings);
    TempDir dir;
    const fs::path file = dir.path() / "h";
    createEmptyHive(file);
    HiveFile hive(file, {});
    for (int i = 0; i < siblings; ++i) hive.setValue({"Root", "Kind" + std::to_string(i)}, dword("N" + std::to_string(i), i));
    ASSERT_EQ(hive.subkeyNames({"root"})->size(), static_cast<std::size_t>(siblings));

    hive.createKey({"ROOT", "Ärger"});
    EXPECT_EQ(hive.storedCase({"root", "ärger"}), (KeyPath{"Root", "Ärger"}));
    EXPECT_EQ(hive.subkeyNames({"Root"})->size(), static_cast<std::size_t>(siblings) + 1);

    hive.setValue({"Root", "ÄRGER"}, dword("Één", 7));
    hive.setValue({"Root", "ärger"}, dword("ÉÉN", 8));  // the stored spelling stays
    EXPECT_EQ(hive.value({"Root", "Ärger"}, "één"), dword("Één", 8));

    EXPECT_TRUE(hive.deleteValue({"Root", "Ärger"}, "ÉÉN"));
    EXPECT_EQ(hive.value({"Root", "Ärger"}, "één"), std::nullopt);

    EXPECT_TRUE(hive.deleteKey({"Root", "kind1"}));
    EXPECT_FALSE(hive.keyExists({"Root", "Kind1"}));
    EXPECT_EQ(hive.subkeyNames({"Root"})->size(), static_cast<std::size_t>(siblings));
    EXPECT_TRUE(hive.keyExists({"Root", "Kind2"}));
    EXPECT_EQ(hive.value({"Root", "Kind2"}, "n2"), dword("N2", 2));
    hive.setValue({"Root", "Kind1", "Again"}, dword("x", 1));
    EXPECT_EQ(hive.value({"root", "KIND1", "again"}, "X"), dword("x", 1));

    hive.commit();
    HiveFile again(file, {});
    EXPECT_EQ(again.subkeyNames({"Root"})->size(), static_cast<std::size_t>(siblings) + 1);
    EXPECT_EQ(again.value({"root", "kind1", "again"}, "x"), dword("x", 1));
  }
}

// An import sets each key's values in one rewrite; a value that cannot be
// written fails alone, named, and the key's other values still go in.
TEST(HiveNameLookup, ImportSetsAKeysValuesTogetherAndFailsOnlyTheBadOne) {
  TempDir dir;
  const fs::path file = dir.path() / "h";
  createEmptyHive(file);
  Registry reg;
  reg.mount(std::make_shared<HiveFile>(file, fs::path{}), "HKLM\\HIVE");
  reg.setValue(RegRoot::LocalMachine, "HIVE\\Key", dword("Old", 1));

  auto set = [](const std::string& key, RegValue value) {
    return RegOperation{RegOperation::Kind::SetValue, RegRoot::LocalMachine, key, std::move(value)};
  };
  const RegValue tooBig{"Big", REG_BINARY_T, std::vector<std::uint8_t>(kMaxWritableValueSize + 1)};
  const std::vector<RegOperation> ops{
      set("HIVE\\Key", dword("OLD", 2)), set("HIVE\\Key", dword("a", 3)), set("HIVE\\Key", dword("A", 4)),
      set("HIVE\\New", dword("b", 5)),   set("HIVE\\New", tooBig),        set("HIVE\\New", dword("c", 6)),
  };
  const ImportResult result = importOperations(reg, ops);
  EXPECT_EQ(result.applied, 5u);
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_NE(result.failures.front().find("HIVE\\New \"Big\""), std::string::npos) << result.failures.front();
  EXPECT_EQ(reg.values(RegRoot::LocalMachine, "HIVE\\Key"), (std::vector<RegValue>{dword("Old", 2), dword("a", 4)}));
  EXPECT_EQ(reg.values(RegRoot::LocalMachine, "HIVE\\New"), (std::vector<RegValue>{dword("b", 5), dword("c", 6)}));
}

}  // namespace
}  // namespace kv::platform
