// Bringing a hive up to date from its transaction logs, the way Windows does
// when it next loads the hive. A hive whose base block is damaged or whose two
// sequence numbers differ was not written back: its latest changes are only
// in NAME.LOG1 and NAME.LOG2 (NAME.LOG on older systems). Both log formats are
// read: the dirty-page logs of older Windows and the log entries, with their
// hashes and sequence numbers, of Windows 8.1 and later.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv::platform {

enum class HiveLogState {
  Clean,             // written back (or no hive at all): nothing to replay
  Recovered,         // brought up to date from its logs
  LogsMissing,       // not written back, and no log beside it
  LogsDamaged,       // not written back, and its logs cannot be read
  LogsInconsistent,  // not written back, and its logs do not continue it
};

struct HiveLogFile {
  std::string name;  // for messages: "SYSTEM.LOG1"
  std::vector<std::uint8_t> bytes;
};

// The logs found beside a hive, by their part.
struct HiveLogs {
  std::optional<HiveLogFile> log, log1, log2;
};

struct HiveLogReplay {
  HiveLogState state = HiveLogState::Clean;
  std::vector<std::uint8_t> hive;    // the recovered hive, when Recovered
  std::vector<std::string> applied;  // the logs that were applied, in order
  std::uint32_t sequence = 0;        // both sequence numbers of the recovered hive
  std::string problem;               // what is wrong, for the states that are neither clean nor recovered
};

// The Marvin32 hash, with the seed Windows uses, that guards each log entry:
// the first over the entry from its page references on, the second over its
// first 32 bytes.
std::uint64_t logEntryHash(std::span<const std::uint8_t> bytes);

// Never throws on hostile input: every fault of the logs ends in one of the
// states. The recovered hive holds no more than the hive and its logs carry.
HiveLogReplay replayHiveLogs(std::span<const std::uint8_t> primary, const HiveLogs& logs);

}  // namespace kv::platform
