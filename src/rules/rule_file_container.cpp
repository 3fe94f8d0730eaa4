/*
 * Reads rule files from disk and turns their bytes into text lines in one of two forms, told apart
 * by the leading "TVI" mark. An enciphered file needs a complete header and a declared length
 * within the limit; it is then deciphered with the rule-file cipher, inflated and checked against
 * that length. When an enciphered reading fails, the bytes are read as plain text only to word the
 * error. The writer's side builds the same layout by compressing, prefixing the mark and length,
 * and enciphering.
 */
#include "rules/rule_file_container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "rules/rule_cipher.h"
#include "rules/text_lines.h"

namespace kv::rules {
namespace {

constexpr std::string_view kMagic = "TVI";
constexpr std::size_t kLengthBytes = 8;
constexpr std::size_t kHeaderBytes = kMagic.size() + kLengthBytes;
constexpr std::size_t kInflateChunk = 64 * 1024;

// Byte i supplies bits 8i to 8i+7, so 01 followed by seven zero bytes gives 1; a value above the
// signed maximum comes out negative and the caller refuses it.
std::int64_t readLittleEndian64(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < kLengthBytes; ++i)
    value |= std::uint64_t{static_cast<std::uint8_t>(bytes[i])} << (8 * i);
  return static_cast<std::int64_t>(value);
}

// Whole mebibytes, rounded down: 128 << 20 bytes gives "128 MiB".
std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The whole zlib stream inflated and compared with the declared length; only
// the first `length` bytes are kept. Output grows chunk by chunk and what lies
// beyond `length` is inflated into a scratch chunk and only counted, so a
// false length costs nothing.
std::string inflateDeclared(std::string_view compressed, std::size_t length) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw RuleFileError("cannot be inflated: out of memory");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  // The scratch target for output past the declared length, reused for every such chunk.
  std::string overflow(kInflateChunk, '\0');
  std::uint64_t total = 0;
  int status = Z_OK;
  // Ends when inflate reports anything but Z_OK or when the count passes the text limit, so a
  // stream that never ends stops after at most the limit plus one chunk.
  while (status == Z_OK && total <= static_cast<std::uint64_t>(kMaxRuleTextBytes)) {
    char* chunk = overflow.data();
    std::size_t room = kInflateChunk;
    // While the declared length is not reached, output goes straight into `out`, at most one chunk
    // at a time; e.g. a length of 100000 takes 65536 bytes and then 34464.
    if (out.size() < length) {
      const std::size_t before = out.size();
      room = std::min(kInflateChunk, length - before);
      out.resize(before + room);
      chunk = out.data() + before;
    }
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = static_cast<uInt>(room);
    status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = room - stream.avail_out;
    total += produced;
    // Trims `out` back to what inflate actually wrote, so unused room never ends up in the text.
    if (chunk != overflow.data()) out.resize(out.size() - room + produced);
  }
  inflateEnd(&stream);
  // Still Z_OK here means the loop stopped on the size limit, not at the end of the stream.
  if (status == Z_OK) throw RuleFileError("holds more than " + megabytes(kMaxRuleTextBytes) + " of text");
  if (status != Z_STREAM_END)
    throw RuleFileError("does not decipher and inflate: its enciphered text is damaged or cut short");
  // A shorter length would silently drop the rules at the end.
  if (total != length)
    throw RuleFileError("declares " + std::to_string(length) + " bytes of text but holds " + std::to_string(total));
  return out;
}

// Wording for the error about an entry that is not a regular file.
const char* kindOf(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory: return "a folder";
    case std::filesystem::file_type::fifo: return "a named pipe";
    case std::filesystem::file_type::socket: return "a socket";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character: return "a device";
    default: return "an entry of an unknown kind";
  }
}

std::string errnoText() { return std::error_code(errno, std::generic_category()).message(); }

// The size check makes sure the eight length bytes exist before they are read, and the length is
// bounded before anything is deciphered or inflated.
std::string decodeEncipheredRuleFile(std::string_view bytes) {
  if (bytes.size() < kHeaderBytes) throw RuleFileError("is cut short: its enciphered header is incomplete");
  const std::int64_t length = readLittleEndian64(bytes.substr(kMagic.size(), kLengthBytes));
  if (length < 0) throw RuleFileError("declares a negative text length");
  if (length > kMaxRuleTextBytes) throw RuleFileError("declares more than " + megabytes(kMaxRuleTextBytes) + " of text");
  const std::string compressed = RuleCipher::forRuleFiles().decipher(bytes.substr(kHeaderBytes));
  return inflateDeclared(compressed, static_cast<std::size_t>(length));
}

}  // namespace

// Only the first three bytes decide, so a plain file that starts with "TVI" is taken as
// enciphered.
RuleFileForm ruleFileForm(std::string_view bytes) {
  return bytes.starts_with(kMagic) ? RuleFileForm::Enciphered : RuleFileForm::Plain;
}

std::vector<std::string> ruleFileTextLines(std::string_view bytes) {
  if (ruleFileForm(bytes) == RuleFileForm::Plain) return splitTextLines(bytes);
  try {
    return splitTextLines(decodeEncipheredRuleFile(bytes));
  } catch (const RuleFileError& e) {
    // Enciphered bytes are never all text: this is a plain file that
    // happens to begin with the mark.
    const std::vector<std::string> lines = splitTextLines(bytes);
    // The plain reading counts as text when no line holds a control character; the call throws
    // either way, rethrowing the original error unchanged when the bytes are not text.
    const bool text = std::all_of(lines.begin(), lines.end(),
                                  [](const std::string& line) { return findControlCharacter(line) == std::string::npos; });
    if (!text) throw;
    throw RuleFileError(std::string(e.what()) + ": it is plain text beginning with \"TVI\", the mark of an enciphered file");
  }
}

std::string encodeEncipheredRuleFile(std::string_view text) {
  // compressBound leaves room for the worst case, and the buffer is then cut to the size compress2
  // reports.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string compressed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), Z_BEST_COMPRESSION);
  compressed.resize(size);
  std::string file(kMagic);
  const auto length = static_cast<std::uint64_t>(text.size());
  // The length is that of the uncompressed text, least significant byte first, the order
  // readLittleEndian64 reads back and inflateDeclared checks exactly.
  for (std::size_t i = 0; i < kLengthBytes; ++i) file += static_cast<char>((length >> (8 * i)) & 0xFF);
  file += RuleCipher::forRuleFiles().encipher(compressed);
  return file;
}

std::string readRuleFile(const std::filesystem::path& path) {
  // The type is looked at before anything is opened: opening a named pipe
  // would wait for a writer.
  std::error_code ec;
  // symlink_status sees a link itself, and only a link is followed with status. An error goes to
  // ec, leaving a status that exists() rejects.
  auto status = std::filesystem::symlink_status(path, ec);
  if (std::filesystem::is_symlink(status)) status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) throw RuleFileError("is missing");
  if (!std::filesystem::is_regular_file(status))
    throw RuleFileError(std::string("is ") + kindOf(status.type()) + ", not a file");
  // Opened without waiting and checked again, should it have been swapped
  // for something else in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw RuleFileError("cannot be opened: " + errnoText());
  // Closes the descriptor on every way out, including each throw below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat opened {};
  // fstat looks at what was actually opened, not at the path checked earlier.
  if (::fstat(fd, &opened) != 0) throw RuleFileError("cannot be read: " + errnoText());
  if (!S_ISREG(opened.st_mode)) throw RuleFileError("is no regular file");
  const auto size = static_cast<std::uint64_t>(opened.st_size);
  if (size > kMaxRuleFileBytes) throw RuleFileError("is larger than " + megabytes(kMaxRuleFileBytes));
  // The buffer is sized from fstat, so a file that grows meanwhile is read only up to that size.
  std::string bytes(size, '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    // A read interrupted by a signal is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw RuleFileError("cannot be read: " + errnoText());
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  // Keeps only the bytes read, for a file that became shorter after fstat.
  bytes.resize(done);
  return bytes;
}

// Turns each RuleFileError into no value; exceptions of other types still pass through.
std::optional<std::string> readRuleFileBytes(const std::filesystem::path& path) {
  try {
    return readRuleFile(path);
  } catch (const RuleFileError&) {
    return std::nullopt;
  }
}

}  // namespace kv::rules
