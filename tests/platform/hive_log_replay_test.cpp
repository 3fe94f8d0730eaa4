// Hives that Windows had not written back, read with their transaction logs:
// real Windows 10 hives against an independent recovery (yarp, run as its own
// process), a fix of a change that is only in the logs, and every way the
// logs can be missing, damaged or foreign.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <iterator>

#include "platform/byte_view.h"
#include "platform/hive_base_block.h"
#include "platform/hive_create.h"
#include "platform/hive_file.h"
#include "platform/hive_log_replay.h"
#include "platform/registry_error.h"
#include "platform/text_codec.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;
namespace bb = base_block;
using test::TempDir;

std::vector<std::uint8_t> fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) { return *ByteView(b).u32(at); }

// Every key and value of a hive as hivex's own export tool reads them.
std::string exported(const fs::path& hive) {
  const auto r = test::runCommand("hivexregedit --export '" + hive.string() + "' '\\' 2>&1");
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 300);
  return r.out;
}

std::optional<HiveLogFile> logFile(const fs::path& file) {
  if (!fs::exists(file)) return std::nullopt;
  return HiveLogFile{file.filename().string(), fileBytes(file)};
}

fs::path yarpRecover() { return test::realFixturesDir() / "../../tools/yarp/recover.py"; }

// yarp's recovery of `hive` from the logs beside it: "recovered" or "not recovered".
std::string runYarp(const fs::path& hive, const fs::path& out) {
  const auto r = test::runCommand("/usr/bin/python3 '" + yarpRecover().string() + "' '" + hive.string() + "' '" +
                                  out.string() + "' 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  return r.out.substr(0, r.out.find('\n'));
}

// A real hive and its two logs in a folder of their own; `logSuffix` spells
// the logs' extension as the disk does.
fs::path realHiveWithLogs(const std::string& name, const fs::path& dir, const std::string& logSuffix = ".LOG") {
  fs::create_directories(dir);
  const fs::path hive = dir / name;
  fs::copy_file(test::realFixture("hives/" + name + ".xz", dir.parent_path()), hive);
  for (const char* n : {"1", "2"})
    fs::copy_file(test::realFixture("hives/" + name + ".LOG" + n + ".xz", dir.parent_path()),
                  dir / (name + logSuffix + n));
  return hive;
}

TEST(HiveLogReplay, RealWindows10HivesReadAsYarpRecoversThem) {
  if (!fs::exists(yarpRecover())) GTEST_SKIP() << "yarp is not beside the fixtures";
  struct Case {
    const char* hive;
    const char* logSuffix;
    KeyPath onlyInTheLogs;
  };
  const Case cases[] = {
      {"SYSTEM_B", ".LOG", {"ControlSet001", "Control", "Class", "{4d36e967-e325-11ce-bfc1-08002be10318}", "0003"}},
      {"UsrClass.dat", ".log", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hive);
    TempDir dir;
    const fs::path hive = realHiveWithLogs(c.hive, dir.path() / "disk", c.logSuffix);
    const auto before = fileBytes(hive);

    // Ours and yarp's recovery hold the same keys and values.
    const fs::path logs = hive.string() + c.logSuffix;
    const auto replay = replayHiveLogs(before, {std::nullopt, logFile(logs.string() + "1"), logFile(logs.string() + "2")});
    ASSERT_EQ(replay.state, HiveLogState::Recovered) << replay.problem;
    writeBytes(dir.path() / "ours", replay.hive);
    ASSERT_EQ(runYarp(hive, dir.path() / "yarp"), "recovered");
    const std::string recovered = exported(dir.path() / "ours");
    EXPECT_EQ(recovered, exported(dir.path() / "yarp"));
    EXPECT_NE(recovered, exported(hive));  // the logs matter

    // Opening the hive reads that recovery, its logs found in any case.
    HiveFile ours(hive, {});
    EXPECT_EQ(ours.logsApplied(), (std::vector<std::string>{std::string(c.hive) + c.logSuffix + "1",
                                                              std::string(c.hive) + c.logSuffix + "2"}));
    EXPECT_EQ(ours.readWarning(), "");
    EXPECT_EQ(ours.writeRefusal(), "");
    if (!c.onlyInTheLogs.empty()) {
      EXPECT_TRUE(ours.keyExists(c.onlyInTheLogs));
    }
    EXPECT_EQ(fileBytes(hive), before);
  }
}

TEST(HiveLogReplay, FixOfAValueOnlyInTheLogsStaysFixed) {
  TempDir dir;
  const fs::path hive = realHiveWithLogs("SYSTEM_B", dir.path() / "disk");
  const KeyPath key = {"ControlSet001", "Control", "Class", "{4d36e967-e325-11ce-bfc1-08002be10318}", "0003"};
  {
    HiveFile file(hive, dir.path() / "copies");
    ASSERT_TRUE(file.value(key, "InfPath"));
    ASSERT_TRUE(file.deleteValue(key, "InfPath"));
    file.commit();
  }
  // The written hive says it is complete, and its numbers run past every
  // entry of the logs left beside it.
  const auto written = fileBytes(hive);
  EXPECT_EQ(u32At(written, bb::kSequence1), u32At(written, bb::kSequence2));
  EXPECT_GT(u32At(written, bb::kSequence1), 2130u);
  EXPECT_EQ(u32At(written, bb::kChecksum), bb::checksum(written));

  EXPECT_NE(exported(hive).find("\"DriverDesc\""), std::string::npos);  // hivex reads it whole
  HiveFile again(hive, {});
  EXPECT_TRUE(again.logsApplied().empty());
  EXPECT_FALSE(again.value(key, "InfPath"));
  EXPECT_TRUE(again.value(key, "DriverDesc"));
  if (fs::exists(yarpRecover())) {
    EXPECT_EQ(runYarp(hive, dir.path() / "yarp"), "not recovered");
  }

  // The restore point holds the hive and both logs as they were.
  for (const char* name : {"disk_SYSTEM_B", "disk_SYSTEM_B.LOG1", "disk_SYSTEM_B.LOG2"})
    EXPECT_TRUE(fs::exists(dir.path() / "copies" / name)) << name;
  EXPECT_EQ(fileBytes(dir.path() / "copies" / "disk_SYSTEM_B.LOG1"), fileBytes(hive.string() + ".LOG1"));
}

// Each case spoils the logs of a real hive (or the hive's own numbers) in one
// way: the hive is read as it lies, the warning and the refusal say which
// fault it is, and nothing is written.
TEST(HiveLogReplay, FaultyLogsAreNamedAndNeverWritten) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& hive)> spoil;
    const char* says;
  };
  auto edit = [](const fs::path& file, const std::function<void(std::vector<std::uint8_t>&)>& change) {
    auto bytes = fileBytes(file);
    change(bytes);
    writeBytes(file, bytes);
  };
  const Case cases[] = {
      {"logs missing",
       [](const fs::path& h) {
         fs::remove(h.string() + ".LOG1");
         fs::remove(h.string() + ".LOG2");
       },
       "transaction logs are missing"},
      {"log headers damaged",
       [&](const fs::path& h) {
         for (const char* n : {".LOG1", ".LOG2"}) edit(h.string() + n, [](auto& b) { b[0x30] ^= 0xFF; });
       },
       "transaction logs are damaged (UsrClass.dat.LOG1 has a damaged header"},
      {"first log entry damaged",
       [&](const fs::path& h) { edit(h.string() + ".LOG1", [](auto& b) { b[bb::kLogSize + 600] ^= 0x01; }); },
       "transaction logs are damaged (UsrClass.dat.LOG1 holds a damaged log entry)"},
      {"logs emptied",
       [](const fs::path& h) {
         fs::resize_file(h.string() + ".LOG1", 0);
         fs::resize_file(h.string() + ".LOG2", 0);
       },
       "transaction logs are damaged (UsrClass.dat.LOG1 is too short"},
      {"logs older than the hive",
       [&](const fs::path& h) {
         edit(h, [](auto& b) {
           setLe32(b, bb::kSequence1, 5001);
           setLe32(b, bb::kSequence2, 5000);
           setLe32(b, bb::kChecksum, bb::checksum(b));
         });
       },
       "transaction logs do not match it (its logs are older than the hive)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path hive = realHiveWithLogs("UsrClass.dat", dir.path() / "disk");
    c.spoil(hive);
    const auto before = fileBytes(hive);
    HiveFile file(hive, dir.path() / "copies");
    EXPECT_NE(file.readWarning().find(c.says), std::string::npos) << file.readWarning();
    EXPECT_NE(file.readWarning().find(hive.string()), std::string::npos) << file.readWarning();
    EXPECT_NE(file.writeRefusal().find(c.says), std::string::npos) << file.writeRefusal();
    EXPECT_TRUE(file.logsApplied().empty());
    EXPECT_TRUE(file.keyExists({"Local Settings"}));  // still readable as it lies
    EXPECT_THROW(file.setValue({"K"}, {"v", REG_DWORD_T, regDwordData(1)}), RegistryError);
    file.commit();
    EXPECT_EQ(fileBytes(hive), before);
    EXPECT_FALSE(fs::exists(dir.path() / "copies"));
  }
}

// The dirty-page log of Windows before 8.1: a bitmap of the 512-byte pages
// that changed, then those pages. Built here from two states of one hive.
std::vector<std::uint8_t> oldFormatLog(const std::vector<std::uint8_t>& before,
                                       const std::vector<std::uint8_t>& after) {
  const std::uint32_t bins = u32At(after, bb::kBinsSize);
  std::vector<std::uint8_t> log(after.begin(), after.begin() + bb::kLogSize);
  setLe32(log, bb::kFileType, bb::kTypeOldLog);
  setLe32(log, bb::kSequence2, u32At(log, bb::kSequence1));
  setLe32(log, bb::kChecksum, bb::checksum(log));
  std::vector<std::uint8_t> bitmap(bins / 4096), pages;
  for (std::size_t page = 0; page < bins / 512; ++page) {
    const std::size_t at = bb::kSize + page * 512;
    const bool changed = at + 512 > before.size() || !std::equal(after.begin() + at, after.begin() + at + 512, before.begin() + at);
    if (!changed) continue;
    bitmap[page / 8] |= static_cast<std::uint8_t>(1 << (page % 8));
    pages.insert(pages.end(), after.begin() + at, after.begin() + at + 512);
  }
  log.insert(log.end(), {'D', 'I', 'R', 'T'});
  log.insert(log.end(), bitmap.begin(), bitmap.end());
  log.resize((log.size() + 511) / 512 * 512);
  log.insert(log.end(), pages.begin(), pages.end());
  return log;
}

TEST(HiveLogReplay, OldFormatLogBringsTheHiveUpToDate) {
  TempDir dir;
  const fs::path hive = dir.path() / "system";
  createEmptyHive(hive);
  {
    HiveFile h(hive, {});
    h.setValue({"Select"}, {"Current", REG_DWORD_T, regDwordData(1)});
    h.commit();
  }
  auto before = fileBytes(hive);
  {
    HiveFile h(hive, {});
    h.setValue({"Run"}, {"OnlyInTheLog", REG_SZ_T, regStringData("C:\\bad.exe")});
    h.commit();
  }
  const auto after = fileBytes(hive);
  // The hive on disk is the older state, its write begun but not finished.
  setLe32(before, bb::kSequence1, u32At(after, bb::kSequence1));
  setLe32(before, bb::kChecksum, bb::checksum(before));
  writeBytes(hive, before);
  writeBytes(dir.path() / "system.LOG", oldFormatLog(before, after));

  HiveFile recovered(hive, {});
  EXPECT_EQ(recovered.logsApplied(), std::vector<std::string>{"system.LOG"});
  EXPECT_TRUE(recovered.value({"Run"}, "OnlyInTheLog"));
  EXPECT_TRUE(recovered.value({"Select"}, "Current"));
  EXPECT_EQ(recovered.writeRefusal(), "");
}

TEST(HiveLogReplay, ReplayTakesNoMoreThanTheLogsCarry) {
  // A log entry may name a hive far larger than the pages it brings; such an
  // entry is not one Windows wrote and ends the log.
  std::vector<std::uint8_t> hive(2 * bb::kSize);
  std::copy_n("regf", 4, hive.begin());
  setLe32(hive, bb::kSequence1, 2);
  setLe32(hive, bb::kSequence2, 1);
  setLe32(hive, bb::kBinsSize, bb::kSize);
  setLe32(hive, bb::kChecksum, bb::checksum(hive));
  std::vector<std::uint8_t> log(hive.begin(), hive.begin() + bb::kLogSize);
  setLe32(log, bb::kFileType, bb::kTypeNewLog);
  setLe32(log, bb::kSequence1, 2);
  setLe32(log, bb::kSequence2, 2);
  setLe32(log, bb::kChecksum, bb::checksum(log));
  std::vector<std::uint8_t> entry(1024);
  std::copy_n("HvLE", 4, entry.begin());
  setLe32(entry, 4, 1024);
  setLe32(entry, 12, 2);
  setLe32(entry, 16, 0x40000000);  // a gigabyte of bins
  setLe32(entry, 20, 1);
  setLe32(entry, 40, 0x3FFFF000);
  setLe32(entry, 44, 512);
  auto putHash = [&](std::size_t at, std::uint64_t h) {
    setLe32(entry, at, static_cast<std::uint32_t>(h));
    setLe32(entry, at + 4, static_cast<std::uint32_t>(h >> 32));
  };
  putHash(24, logEntryHash(std::span(entry).subspan(40)));
  putHash(32, logEntryHash(std::span(entry).first(32)));
  log.insert(log.end(), entry.begin(), entry.end());
  HiveLogs logs;
  logs.log = HiveLogFile{"H.LOG", log};
  const auto replay = replayHiveLogs(hive, logs);
  EXPECT_EQ(replay.state, HiveLogState::LogsDamaged);
  EXPECT_TRUE(replay.hive.empty());
}

}  // namespace
}  // namespace kv::platform
