// Registry rule actions on a built installation, read back from the hive
// files as the next run opens them: a change keeps the value's type, a
// failed write is a failure, deletions work in the view the scan found.
#include "fix/registry_rule.h"

#include <gtest/gtest.h>

#include "fix/fix_installation.h"
#include "fix/registry_data.h"

namespace kv::fix {
namespace {
using platform::RegRoot;
using platform::RegValue;
using platform::RegView;
using test::FixInstallation;
using test::ruleResult;

// The cases assume the built installation already holds these values under this key, with the
// types they keep; a name it does not hold, such as Missing, is refused.
constexpr const char* kTweaks = "SOFTWARE\\Policies\\Tweaks";

// Builds a ValueChange rule hit from key=value info lines. Value, ActionValue and VerifyValue all
// name the same value, and AccessBits=64 matches the 64-bit view the tests read back.
scan::TMyScanResult valueChange(const std::string& name, const std::string& data) {
  return ruleResult(scan::ftRegistryChange, {"RootKey=HKEY_LOCAL_MACHINE", std::string("Path=") + kTweaks,
                                             "Value=" + name + "=" + data, "ActionValue=" + name,
                                             "VerifyValue=" + name, "VerifyData=" + data, "Action=ValueChange",
                                             "AccessBits=64"});
}

// flush writes the hive files and reopen builds a new target over them, so the value returned is
// what the next run would read. A missing value becomes a REG_NONE placeholder named <missing>,
// which EXPECT_EQ reports as a plain mismatch.
RegValue committedValue(FixInstallation& installation, const std::string& key, const std::string& name,
                        RegView view = RegView::View64) {
  installation.target().registry().flush();
  installation.reopen();
  const auto value = installation.target().registry().value(RegRoot::LocalMachine, key, name, view);
  return value.value_or(RegValue{"<missing>", platform::REG_NONE_T, {}});
}

TEST(ApplyRegistryRule, ValueChangeKeepsTheTypeOfTheValue) {
  struct Case {
    const char* name;
    const char* data;
    RegValue expected;
  };
  // The written type comes from the stored value, not from the data text. "5" into Big gives a
  // QWORD 5, and "b" into List gives a one-item list. "W=70000" into Count gives 4464, because
  // 70000 − 65536 = 4464 leaves only the low 16 bits. "dword:0000001f" is read as hex, so 31.
  const Case cases[] = {
      {"Start", "%SystemRoot%\\good", {"Start", platform::REG_EXPAND_SZ_T, platform::regStringData("%SystemRoot%\\good")}},
      {"Count", "7", {"Count", platform::REG_DWORD_T, platform::regDwordData(7)}},
      {"Count", "W=70000", {"Count", platform::REG_DWORD_T, platform::regDwordData(4464)}},
      {"Count", "dword:0000001f", {"Count", platform::REG_DWORD_T, platform::regDwordData(31)}},
      {"Big", "5", {"Big", platform::REG_QWORD_T, platform::regQwordData(5)}},
      {"List", "b", {"List", platform::REG_MULTI_SZ_T, platform::regMultiStringData({"b"})}},
      {"Page", "about:blank", {"Page", platform::REG_SZ_T, platform::regStringData("about:blank")}},
      {"Blob", "B=7", {"Blob", platform::REG_BINARY_T, {7}}},
  };
  for (const Case& c : cases) {
    // A new installation for each case, so every case starts from the unchanged hive even though
    // three of them change Count.
    FixInstallation installation;
    const StepOutcome outcome = ApplyRegistryRule(installation.target().registry(), valueChange(c.name, c.data));
    EXPECT_TRUE(outcome.ok) << c.name << " " << c.data << ": " << outcome.problem;
    EXPECT_EQ(committedValue(installation, kTweaks, c.name), c.expected) << c.name << " " << c.data;
  }
}

TEST(ApplyRegistryRule, DataThatCannotKeepTheTypeOrCannotBeWrittenFailsAndChangesNothing) {
  struct Case {
    const char* name;
    std::string data;
    const char* problem;
  };
  // The last case's empty problem is found at position 0 of any text, so for that case only the
  // failure and the unchanged value are checked.
  const Case cases[] = {
      {"Count", "seven", "no decimal number"},
      {"Blob", "text", "type 3"},
      {"Count", "W=lots", "\"W=\""},
      {"Missing", "1", "does not exist"},
      // Larger than a hive cell hivex writes: the write itself fails.
      {"Page", std::string(9000, 'x'), ""},
  };
  for (const Case& c : cases) {
    FixInstallation installation;
    // Read before the step, from the same open registry, so the comparison afterwards catches even
    // an unflushed change.
    const auto before = installation.target().registry().value(RegRoot::LocalMachine, kTweaks, c.name, RegView::View64);
    const StepOutcome outcome = ApplyRegistryRule(installation.target().registry(), valueChange(c.name, c.data));
    EXPECT_FALSE(outcome.ok) << c.name;
    EXPECT_NE(outcome.problem.find(c.problem), std::string::npos) << outcome.problem;
    EXPECT_EQ(installation.target().registry().value(RegRoot::LocalMachine, kTweaks, c.name, RegView::View64), before)
        << c.name;
  }
}

TEST(ApplyRegistryRule, DataRemoveTakesOutTheFirstOccurrenceIgnoringCaseAndKeepsTheType) {
  FixInstallation installation;
  // DataRemove takes the RemoveData text out of the value's data. The expected results show the
  // rest of the data kept, with the original REG_SZ or REG_EXPAND_SZ type.
  const auto remove = [](const char* name, const char* data) {
    return ruleResult(scan::ftRegistryValue, {"RootKey=HKLM", std::string("Path=") + kTweaks, std::string("Value=") + name,
                                              std::string("ActionValue=") + name, std::string("RemoveData=") + data,
                                              "Action=DataRemove", "AccessBits=64"});
  };
  platform::Registry& registry = installation.target().registry();
  EXPECT_TRUE(ApplyRegistryRule(registry, remove("Shell", " EVIL.exe")).ok);
  EXPECT_TRUE(ApplyRegistryRule(registry, remove("Start", "\\EVIL")).ok);
  EXPECT_FALSE(ApplyRegistryRule(registry, remove("Count", "1")).ok) << "a DWORD holds no text";
  EXPECT_EQ(committedValue(installation, kTweaks, "Shell"),
            (RegValue{"Shell", platform::REG_SZ_T, platform::regStringData("explorer.exe")}));
  EXPECT_EQ(committedValue(installation, kTweaks, "Start"),
            (RegValue{"Start", platform::REG_EXPAND_SZ_T, platform::regStringData("%TEMP%")}));
}

TEST(ApplyRegistryRule, DeletionsWorkInTheViewOfTheHitAndCountWhatIsGoneAsDone) {
  FixInstallation installation;
  platform::Registry& registry = installation.target().registry();
  const char* run = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  // Value=Evil* is the pattern the scan matched, and ActionValue is the concrete name it found.
  // AccessBits picks the view: 32 for EvilRun32 and 64 for EvilRun, as the read-back below
  // confirms.
  const auto valueDelete = [&](const char* found, const char* bits) {
    return ruleResult(scan::ftRegistryValue, {"RootKey=HKEY_LOCAL_MACHINE", std::string("Path=") + run,
                                              "Value=Evil*", std::string("ActionValue=") + found,
                                              "Action=ValueDelete", std::string("AccessBits=") + bits});
  };
  // Path and Key together name SOFTWARE\EvilBar, the key the read-back expects to be gone.
  const auto keyDelete = ruleResult(scan::ftRegistryKey, {"RootKey=HKLM", "Path=SOFTWARE", "Key=EvilBar",
                                                          "Action=KeyDelete", "AccessBits=64"});
  EXPECT_TRUE(ApplyRegistryRule(registry, valueDelete("EvilRun32", "32")).ok);
  EXPECT_TRUE(ApplyRegistryRule(registry, valueDelete("EvilRun", "64")).ok);
  EXPECT_TRUE(ApplyRegistryRule(registry, valueDelete("EvilRun", "64")).ok) << "already gone";
  EXPECT_TRUE(ApplyRegistryRule(registry, keyDelete).ok);
  EXPECT_TRUE(ApplyRegistryRule(registry, keyDelete).ok) << "already gone";

  registry.flush();
  installation.reopen();
  const platform::Registry& reopened = installation.target().registry();
  EXPECT_FALSE(reopened.value(RegRoot::LocalMachine, run, "EvilRun32", RegView::View32));
  EXPECT_FALSE(reopened.value(RegRoot::LocalMachine, run, "EvilRun", RegView::View64));
  // Good shares the Run key with EvilRun and stays, so the deletion removed one value, not the
  // key.
  EXPECT_TRUE(reopened.value(RegRoot::LocalMachine, run, "Good", RegView::View64));
  EXPECT_FALSE(reopened.keyExists(RegRoot::LocalMachine, "SOFTWARE\\EvilBar", RegView::View64));
}

TEST(ApplyRegistryRule, WhatCannotBeCarriedOutSaysWhy) {
  FixInstallation installation;
  struct Case {
    std::vector<std::string> infos;
    const char* problem;
  };
  // The last case differs from a KeyDelete that could be carried out only in lacking a Key line.
  const Case cases[] = {
      {{"RootKey=HKEY_NOWHERE", "Path=SOFTWARE", "Action=KeyDelete"}, "unknown root key"},
      {{"RootKey=HKLM", "Path=SOFTWARE\\Nothing", "ActionValue=x", "Action=ValueDelete"}, "does not exist"},
      {{"RootKey=HKLM", "Path=SOFTWARE", "Action=Shuffle"}, "unknown registry rule action"},
      {{"RootKey=HKLM", "Path=SOFTWARE", "Action=KeyDelete"}, "names no subkey"},
  };
  for (const Case& c : cases) {
    // All cases share one installation, since none of them may change it.
    const StepOutcome outcome = ApplyRegistryRule(installation.target().registry(), ruleResult(scan::ftRegistryKey, c.infos));
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.problem.find(c.problem), std::string::npos) << outcome.problem;
  }
}

// With no existing value (nullopt), the prefix picks the type. B=256 exceeds a byte, W= has no
// digits, and dword:123456789 has nine hex digits, more than 32 bits can hold.
TEST(DataToWrite, NumbersOutOfRangeAreRefused) {
  EXPECT_FALSE(dataToWrite("v", "B=256", std::nullopt).value);
  EXPECT_FALSE(dataToWrite("v", "W=", std::nullopt).value);
  EXPECT_FALSE(dataToWrite("v", "dword:123456789", std::nullopt).value);
  const auto plain = dataToWrite("v", "text", std::nullopt);
  ASSERT_TRUE(plain.value);
  EXPECT_EQ(plain.value->type, platform::REG_SZ_T) << "a new value is a string";
}

}  // namespace
}  // namespace kv::fix
