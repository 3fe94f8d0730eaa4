/*
 * Rebuilds a hive that Windows left unfinished from the transaction logs beside it. replayHiveLogs
 * checks the primary's base block and reads each log's header to learn its format. It then calls
 * replayNew for logs of checksummed HvLE entries, or replayOld for logs holding a DIRT bitmap of
 * changed 512-byte pages. Pages are copied into an Image that grows as bins are added, and finish
 * cuts it to the final bins size under a base block with equal sequence numbers and a fresh
 * checksum. Each failure comes back as a state with a reason, not as an exception.
 */
#include "platform/hive_log_replay.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/byte_view.h"
#include "platform/hive_base_block.h"

namespace kv::platform {
namespace bb = base_block;

namespace {

// Bins sizes must be whole multiples of this.
constexpr std::size_t kBinAlignment = 4096;
// The header before each entry's page list; its fields lie at offsets 4 to 39.
constexpr std::size_t kEntryHeaderSize = 40;
constexpr std::size_t kOldPageSize = 512;
// Used in place of the base block's timestamp when that block is damaged.
constexpr std::size_t kFirstBinTimestamp = bb::kSize + 0x14;
// Splits into the two 32-bit starting halves of logEntryHash.
constexpr std::uint64_t kEntryHashSeed = 0x82EF4D887A4E55C5;
// Windows keeps a hive below 2 GiB; a log naming more is not one of its logs.
constexpr std::uint32_t kMaxBinsSize = 0x7FFFF000;

// Little-endian reads; a field past the end of the bytes reads as 0.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return ByteView(b).u32(at).value_or(0);
}

std::uint64_t le64(std::span<const std::uint8_t> b, std::size_t at) {
  return le32(b, at) | static_cast<std::uint64_t>(le32(b, at + 4)) << 32;
}

}  // namespace

// Mixes the data as little-endian 32-bit words. The 0 to 3 leftover bytes are then packed into one
// word ending in a 0x80 byte and mixed, followed by a final 0. For 5 bytes, one word is mixed,
// then 0x80 << 8 | data[4], then 0.
std::uint64_t logEntryHash(std::span<const std::uint8_t> data) {
  auto lo = static_cast<std::uint32_t>(kEntryHashSeed);
  auto hi = static_cast<std::uint32_t>(kEntryHashSeed >> 32);
  auto mix = [&](std::uint32_t v) {
    lo += v;
    hi ^= lo;
    lo = std::rotl(lo, 20) + hi;
    hi = std::rotl(hi, 9) ^ lo;
    lo = std::rotl(lo, 27) + hi;
    hi = std::rotl(hi, 19);
  };
  std::size_t i = 0;
  for (; i + 4 <= data.size(); i += 4) mix(le32(data, i));
  std::uint32_t last = 0x80;
  for (std::size_t j = data.size(); j > i; --j) last = (last << 8) | data[j - 1];
  mix(last);
  mix(0);
  return static_cast<std::uint64_t>(hi) << 32 | lo;
}

namespace {

// Needs at least kLogSize bytes, the regf signature and a matching checksum.
bool validBaseBlock(std::span<const std::uint8_t> b) {
  return b.size() >= bb::kLogSize && std::memcmp(b.data(), "regf", 4) == 0 &&
         le32(b, bb::kChecksum) == bb::checksum(b);
}

// 0x1000 passes, while 0x1800 (not aligned) and anything above kMaxBinsSize fail.
bool alignedBinsSize(std::uint32_t size) {
  return size >= kBinAlignment && size % kBinAlignment == 0 && size <= kMaxBinsSize;
}

// Sequence numbers wrap; `a` comes before `b` when it is less than half the
// number range behind it.
bool comesBefore(std::uint32_t a, std::uint32_t b) { return a != b && static_cast<std::uint32_t>(b - a) <= 0x7FFFFFFF; }

enum class LogFormat { None, Old, New };

// Holds a pointer into the caller's HiveLogs, which must outlive the header.
struct LogHeader {
  const HiveLogFile* file = nullptr;
  LogFormat format = LogFormat::None;
  std::string fault;  // why the log cannot be used
  std::uint32_t sequence() const { return le32(file->bytes, bb::kSequence1); }
  std::uint64_t timestamp() const { return le64(file->bytes, bb::kTimestamp); }
  std::uint32_t binsSize() const { return le32(file->bytes, bb::kBinsSize); }
};

LogHeader readLogHeader(const std::optional<HiveLogFile>& file) {
  LogHeader h;
  if (!file) return h;
  h.file = &*file;
  const auto& b = file->bytes;
  // A log needs more than a base block plus one entry header to hold any change.
  if (b.size() <= bb::kLogSize + kEntryHeaderSize) {
    h.fault = file->name + " is too short";
  } else if (!validBaseBlock(b)) {
    h.fault = file->name + " has a damaged header";
  } else if (le32(b, bb::kSequence1) != le32(b, bb::kSequence2)) {
    // Unequal sequence numbers in a log's own header mean the log's own write was cut off.
    h.fault = file->name + " was itself not finished";
  } else if (const auto type = le32(b, bb::kFileType); type == bb::kTypeNewLog) {
    h.format = LogFormat::New;
  } else if ((type == bb::kTypeOldLog || type == bb::kTypeOldLogVariant) && alignedBinsSize(h.binsSize())) {
    // The old format also needs a whole, in-range bins size, since that size fixes the length of
    // its dirty-page bitmap.
    h.format = LogFormat::Old;
  } else {
    h.fault = file->name + " is not a transaction log";
  }
  return h;
}

// The hive as it is being recovered.
struct Image {
  std::vector<std::uint8_t> bytes;
  std::uint32_t binsSize = 0;
  std::uint32_t flags = 0;
  std::uint32_t sequence = 0;
  bool baseBlockValid = false;

  // Offsets count from the first bin, after the base block; a page beyond the current end grows
  // the bytes, filling the gap with zeros.
  void write(std::size_t binsOffset, std::span<const std::uint8_t> page) {
    const std::size_t at = bb::kSize + binsOffset;
    if (bytes.size() < at + page.size()) bytes.resize(at + page.size());
    std::copy(page.begin(), page.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
};

struct EntryRun {
  std::size_t applied = 0;
  std::string fault;  // set when the first entry is there but broken
};

// One log entry at `pos`, checked as Windows checks it; nullopt ends the log.
struct Entry {
  std::span<const std::uint8_t> bytes;
  std::uint32_t binsSize = 0;
  std::uint32_t flags = 0;
  std::uint32_t pages = 0;
};

std::optional<Entry> readEntry(std::span<const std::uint8_t> log, std::size_t pos, std::uint32_t expectedSequence,
                               std::uint32_t currentBins, bool& looksLikeEntry) {
  // Reports whether an HvLE signature was present, so the caller can tell a broken entry from the
  // plain end of the log.
  looksLikeEntry = pos + 4 <= log.size() && std::memcmp(log.data() + pos, "HvLE", 4) == 0;
  if (!looksLikeEntry || pos + kEntryHeaderSize > log.size()) return std::nullopt;
  Entry e;
  const std::uint32_t size = le32(log, pos + 4);
  // An entry is a whole number of 512-byte units and must fit in what remains of the log.
  if (size < 512 || size % 512 != 0 || size > log.size() - pos) return std::nullopt;
  e.bytes = log.subspan(pos, size);
  e.flags = le32(e.bytes, 8);
  e.binsSize = le32(e.bytes, 16);
  e.pages = le32(e.bytes, 20);
  // Each entry must carry the next sequence number in turn, counted up from the log header's. The
  // check below lets bins grow by at most the entry's size: with 0x10000 bytes of bins, an entry
  // of 0x2000 bytes may name at most 0x12000.
  if (le32(e.bytes, 12) != expectedSequence || !alignedBinsSize(e.binsSize) || e.pages == 0) return std::nullopt;
  // A hive grows by whole bins that the entry itself carries.
  if (e.binsSize > static_cast<std::uint64_t>(currentBins) + size) return std::nullopt;
  // Offset 32 holds the hash of the first 32 header bytes, and offset 24 the hash of everything
  // after the header.
  if (le64(e.bytes, 32) != logEntryHash(e.bytes.first(32)) ||
      le64(e.bytes, 24) != logEntryHash(e.bytes.subspan(kEntryHeaderSize)))
    return std::nullopt;
  // Every page reference lies in the entry and the pages in the hive.
  const std::uint64_t pagesStart = kEntryHeaderSize + static_cast<std::uint64_t>(e.pages) * 8;
  // Each page reference is 8 bytes, an offset and then a length, both counted within the bins.
  std::uint64_t pageBytes = 0;
  // Stops reading references once the list would pass the entry's end; the size check below then
  // rejects the entry.
  for (std::uint32_t i = 0; i < e.pages && pagesStart <= size; ++i) {
    const std::uint32_t offset = le32(e.bytes, kEntryHeaderSize + i * 8);
    const std::uint32_t length = le32(e.bytes, kEntryHeaderSize + i * 8 + 4);
    if (static_cast<std::uint64_t>(offset) + length > e.binsSize) return std::nullopt;
    pageBytes += length;
  }
  // The page data follows the reference list in the same order and must fit in the entry.
  if (pagesStart + pageBytes > size) return std::nullopt;
  return e;
}

void applyEntry(Image& image, const Entry& e, std::uint32_t sequence) {
  std::size_t data = kEntryHeaderSize + static_cast<std::size_t>(e.pages) * 8;
  for (std::uint32_t i = 0; i < e.pages; ++i) {
    const std::uint32_t offset = le32(e.bytes, kEntryHeaderSize + i * 8);
    const std::uint32_t length = le32(e.bytes, kEntryHeaderSize + i * 8 + 4);
    image.write(offset, e.bytes.subspan(data, length));
    data += length;
  }
  image.binsSize = e.binsSize;
  // Only bit 0 of the flags comes from the entry; the other bits keep the value from the log
  // header.
  image.flags = (image.flags & ~1u) | (e.flags & 1u);
  image.sequence = sequence;
}

// Applies the entries of a new-format log in sequence order from its first.
EntryRun applyNewLog(Image& image, const LogHeader& log) {
  EntryRun run;
  const std::span<const std::uint8_t> b = log.file->bytes;
  std::uint32_t sequence = log.sequence();
  image.flags = le32(b, bb::kFlags);
  // The sequence number expected goes up by one with each entry.
  for (std::size_t pos = bb::kLogSize; pos < b.size(); ++sequence) {
    bool looksLikeEntry = false;
    const auto entry = readEntry(b, pos, sequence, image.binsSize, looksLikeEntry);
    if (!entry) {
      // A broken entry after good ones ends the log quietly; only a broken first entry counts as a
      // fault.
      if (run.applied == 0 && looksLikeEntry) run.fault = log.file->name + " holds a damaged log entry";
      break;
    }
    applyEntry(image, *entry, sequence);
    ++run.applied;
    pos += entry->bytes.size();
  }
  return run;
}

std::string applyOldLog(Image& image, const LogHeader& log) {
  const std::span<const std::uint8_t> b = log.file->bytes;
  const std::uint32_t binsSize = log.binsSize();
  // One bit per 512-byte page makes one byte per 4096 bytes of bins, so 0x10000 bytes of bins need
  // a 16-byte bitmap.
  const std::size_t vectorBytes = binsSize / kBinAlignment;
  if (b.size() < bb::kLogSize + 4 + vectorBytes || std::memcmp(b.data() + bb::kLogSize, "DIRT", 4) != 0)
    return log.file->name + " has no dirty-page list";
  const auto bitmap = b.subspan(bb::kLogSize + 4, vectorBytes);
  // Page data starts at the first 512-byte boundary after the bitmap.
  const std::size_t pagesStart = (bb::kLogSize + 4 + vectorBytes + kOldPageSize - 1) / kOldPageSize * kOldPageSize;
  std::size_t dirty = 0;
  for (std::uint8_t byte : bitmap) dirty += static_cast<std::size_t>(std::popcount(byte));
  if (dirty == 0 || pagesStart + dirty * kOldPageSize > b.size()) return log.file->name + " is cut short";
  // Bins added beyond the image's current size must be covered by the dirty pages the log carries.
  if (binsSize > static_cast<std::uint64_t>(image.binsSize) + dirty * kOldPageSize)
    return log.file->name + " does not carry the bins it adds";
  std::size_t page = pagesStart;
  // Bit n stands for the page at bins offset n × 512, and set pages are stored one after another
  // in bit order.
  for (std::size_t bit = 0; bit < vectorBytes * 8; ++bit) {
    if (!(bitmap[bit / 8] >> (bit % 8) & 1)) continue;
    image.write(bit * kOldPageSize, b.subspan(page, kOldPageSize));
    page += kOldPageSize;
  }
  image.binsSize = binsSize;
  image.flags = le32(b, bb::kFlags);
  return {};
}

HiveLogReplay failed(HiveLogState state, std::string problem) {
  HiveLogReplay r;
  r.state = state;
  r.problem = std::move(problem);
  return r;
}

// The recovered hive: its bins as the logs left them under a base block that
// says it is written back.
HiveLogReplay finish(Image& image, const LogHeader& source, std::vector<std::string> applied) {
  // Every bin up to the final bins size must have come from the primary or from a log.
  if (image.bytes.size() < bb::kSize + image.binsSize)
    return failed(HiveLogState::LogsDamaged, "its logs do not carry all of the hive's bins");
  HiveLogReplay r;
  r.state = HiveLogState::Recovered;
  r.applied = std::move(applied);
  r.sequence = image.sequence;
  r.hive = std::move(image.bytes);
  r.hive.resize(bb::kSize + image.binsSize);
  if (!image.baseBlockValid) {
    // With the primary's base block damaged, the base block of the log passed in as source is
    // taken in its place, and the fields below are then set over it.
    std::fill_n(r.hive.begin(), bb::kSize, 0);
    std::copy_n(source.file->bytes.begin(), bb::kLogSize, r.hive.begin());
  }
  // Equal sequence numbers, the primary file type and a fresh checksum make openImage's check see
  // the recovered hive as written back.
  setLe32(r.hive, bb::kSequence1, r.sequence);
  setLe32(r.hive, bb::kSequence2, r.sequence);
  setLe32(r.hive, bb::kFileType, bb::kTypePrimary);
  setLe32(r.hive, bb::kBinsSize, image.binsSize);
  setLe32(r.hive, bb::kFlags, image.flags);
  setLe32(r.hive, bb::kChecksum, bb::checksum(r.hive));
  return r;
}

// New-format logs: Windows starts with the older of the two and goes on with
// the other only when it continues the first.
HiveLogReplay replayNew(Image image, std::vector<const LogHeader*> order, std::uint32_t primarySecondary) {
  // Puts the older log first, counting across wrap-around.
  if (order.size() == 2 && comesBefore(order[1]->sequence(), order[0]->sequence())) std::swap(order[0], order[1]);
  // A damaged base block cannot tell which entries are new: Windows takes the
  // newer log alone.
  if (!image.baseBlockValid && order.size() == 2) order.erase(order.begin());
  // A log whose sequence comes before the primary's second sequence holds only changes the hive
  // already has: with a second sequence of 10, a log at 8 is skipped and one at 10 is used.
  auto eligible = [&](const LogHeader* h) {
    return !image.baseBlockValid || !comesBefore(h->sequence(), primarySecondary);
  };
  if (!eligible(order.front())) order.erase(order.begin());
  if (order.empty() || !eligible(order.front()))
    return failed(HiveLogState::LogsInconsistent, "its logs are older than the hive");

  std::vector<std::string> applied;
  for (const LogHeader* log : order) {
    // A second log is applied only when it starts right after the last applied entry; after
    // sequence 14, for example, it must start at 15.
    if (!applied.empty() && log->sequence() != image.sequence + 1) break;
    const EntryRun run = applyNewLog(image, *log);
    if (run.applied == 0) {
      // A second log with no usable entry just ends the replay, keeping what the first applied.
      if (!applied.empty()) break;
      return run.fault.empty() ? failed(HiveLogState::LogsInconsistent, log->file->name + " holds no changes for it")
                               : failed(HiveLogState::LogsDamaged, run.fault);
    }
    applied.push_back(log->file->name);
  }
  // The last log in the order gives the base block when the primary's is damaged.
  return finish(image, *order.back(), std::move(applied));
}

// Old-format logs: the newest of those written for this very state of the hive.
HiveLogReplay replayOld(Image image, const std::vector<LogHeader>& headers, std::uint64_t written) {
  const LogHeader* source = nullptr;
  // Among old-format logs written at or after the hive's timestamp, the one with the latest
  // timestamp is chosen.
  for (const auto& h : headers)
    if (h.format == LogFormat::Old && h.timestamp() >= written && (!source || h.timestamp() > source->timestamp()))
      source = &h;
  if (!source) {
    const bool anyOld =
        std::any_of(headers.begin(), headers.end(), [](const LogHeader& h) { return h.format == LogFormat::Old; });
    // Old logs are there but all predate the hive, which is a mismatch rather than damage.
    if (anyOld) return failed(HiveLogState::LogsInconsistent, "its logs are older than the hive");
    std::string faults;
    for (const auto& h : headers)
      if (!h.fault.empty()) faults += (faults.empty() ? "" : "; ") + h.fault;
    return failed(HiveLogState::LogsDamaged, faults.empty() ? "its logs cannot be read" : faults);
  }
  if (std::string fault = applyOldLog(image, *source); !fault.empty()) return failed(HiveLogState::LogsDamaged, fault);
  if (!image.baseBlockValid) image.sequence = source->sequence();
  return finish(image, *source, {source->file->name});
}

}  // namespace

HiveLogReplay replayHiveLogs(std::span<const std::uint8_t> primary, const HiveLogs& logs) {
  // A primary too short or without the regf signature gets a default result with no hive bytes.
  if (primary.size() < bb::kSize + kBinAlignment || std::memcmp(primary.data(), "regf", 4) != 0) return {};
  Image image;
  image.baseBlockValid = validBaseBlock(primary);
  const std::uint32_t seq1 = le32(primary, bb::kSequence1);
  const std::uint32_t seq2 = le32(primary, bb::kSequence2);
  // A primary whose base block is sound and whose sequence numbers agree needs no replay and also
  // gets a default result.
  if (image.baseBlockValid && seq1 == seq2) return {};
  if (!logs.log && !logs.log1 && !logs.log2)
    return failed(HiveLogState::LogsMissing, "it has no transaction logs beside it");

  image.bytes.assign(primary.begin(), primary.end());
  if (image.baseBlockValid) {
    image.binsSize = le32(primary, bb::kBinsSize);
    image.flags = le32(primary, bb::kFlags);
    image.sequence = seq1;
  } else {
    // With the header damaged, the bins size is estimated from the file's length after the base
    // block, rounded down to 4096 and capped: 10000 bytes of bins become 8192.
    image.binsSize = static_cast<std::uint32_t>(
        std::min<std::size_t>((primary.size() - bb::kSize) / kBinAlignment * kBinAlignment, kMaxBinsSize));
  }
  if (!alignedBinsSize(image.binsSize)) return failed(HiveLogState::LogsInconsistent, "its header is damaged");

  const std::vector<LogHeader> headers = {readLogHeader(logs.log), readLogHeader(logs.log1), readLogHeader(logs.log2)};
  // The dual logs of newer Windows come first; NAME.LOG serves alone.
  std::vector<const LogHeader*> newLogs;
  // LOG1 and LOG2 are taken first; NAME.LOG is used for a new-format replay only when neither of
  // them is in the new format.
  for (std::size_t i = 1; i < headers.size(); ++i)
    if (headers[i].format == LogFormat::New) newLogs.push_back(&headers[i]);
  if (newLogs.empty() && headers[0].format == LogFormat::New) newLogs.push_back(&headers[0]);
  // The primary's second sequence number decides which new-format logs are new enough.
  if (!newLogs.empty()) return replayNew(std::move(image), newLogs, seq2);
  // With the header damaged, the timestamp kept in the first bin stands in for the header's.
  const std::uint64_t written = image.baseBlockValid ? le64(primary, bb::kTimestamp) : le64(primary, kFirstBinTimestamp);
  return replayOld(std::move(image), headers, written);
}

}  // namespace kv::platform
