// Any bytes as the transaction logs of a hive that Windows did not write back.
// Besides staying inside its buffers, the replay must never hand out a hive
// larger than what the hive and its logs carry, and a recovered hive must say
// it is complete.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/byte_view.h"
#include "platform/hive_base_block.h"
#include "platform/hive_log_replay.h"

namespace {

namespace bb = kv::platform::base_block;

// A hive of one empty bin whose sequence numbers say it was not written back;
// the first input byte may also spoil its checksum. Its other bits say which
// logs there are and whether their entries' hashes are put right.
std::vector<std::uint8_t> dirtyHive(bool damagedBaseBlock) {
  std::vector<std::uint8_t> hive(2 * bb::kSize);
  std::memcpy(hive.data(), "regf", 4);
  kv::platform::setLe32(hive, bb::kSequence1, 5);
  kv::platform::setLe32(hive, bb::kSequence2, 4);
  kv::platform::setLe32(hive, bb::kBinsSize, bb::kSize);
  kv::platform::setLe32(hive, bb::kChecksum, bb::checksum(hive) ^ (damagedBaseBlock ? 1 : 0));
  std::memcpy(hive.data() + bb::kSize, "hbin", 4);
  kv::platform::setLe32(hive, bb::kSize + 8, bb::kSize);
  return hive;
}

// Puts right the hashes of every entry, so that mutations reach past them.
void rehash(std::vector<std::uint8_t>& log) {
  for (std::size_t at = bb::kLogSize; at + 40 <= log.size();) {
    const std::size_t size = *kv::platform::ByteView(log).u32(at + 4);
    if (size < 512 || size > log.size() - at) return;
    const std::span<const std::uint8_t> entry(log.data() + at, size);
    const std::uint64_t first = kv::platform::logEntryHash(entry.subspan(40));
    kv::platform::setLe32(log, at + 24, static_cast<std::uint32_t>(first));
    kv::platform::setLe32(log, at + 28, static_cast<std::uint32_t>(first >> 32));
    const std::uint64_t second = kv::platform::logEntryHash(entry.first(32));
    kv::platform::setLe32(log, at + 32, static_cast<std::uint32_t>(second));
    kv::platform::setLe32(log, at + 36, static_cast<std::uint32_t>(second >> 32));
    at += size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t layout = data[0];
  const std::span<const std::uint8_t> rest(data + 3, size - 3);
  const std::size_t split = (data[1] | data[2] << 8) % (rest.size() + 1);
  std::vector<std::uint8_t> first(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(split));
  std::vector<std::uint8_t> second(rest.begin() + static_cast<std::ptrdiff_t>(split), rest.end());
  if (layout & 16) {
    rehash(first);
    rehash(second);
  }

  kv::platform::HiveLogs logs;
  if (layout & 1) logs.log1 = kv::platform::HiveLogFile{"H.LOG1", first};
  if (layout & 2) logs.log2 = kv::platform::HiveLogFile{"H.LOG2", second};
  if (layout & 4) logs.log = kv::platform::HiveLogFile{"H.LOG", first};
  const auto hive = dirtyHive(layout & 8);
  const auto replay = kv::platform::replayHiveLogs(hive, logs);
  if (replay.state != kv::platform::HiveLogState::Recovered) return 0;
  const kv::platform::ByteView view(replay.hive);
  if (replay.hive.size() > hive.size() + rest.size() || replay.hive.size() != bb::kSize + *view.u32(bb::kBinsSize) ||
      *view.u32(bb::kSequence1) != *view.u32(bb::kSequence2) || *view.u32(bb::kChecksum) != bb::checksum(replay.hive))
    __builtin_trap();
  return 0;
}
