#include "rules/rule_file_container.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <system_error>

#include "rules/rule_cipher.h"
#include "rules/text_lines.h"

namespace kv::rules {
namespace {

constexpr std::string_view kMagic = "TVI";
constexpr std::size_t kLengthBytes = 8;
constexpr std::size_t kHeaderBytes = kMagic.size() + kLengthBytes;
constexpr std::size_t kInflateChunk = 64 * 1024;

std::int64_t readLittleEndian64(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < kLengthBytes; ++i)
    value |= std::uint64_t{static_cast<std::uint8_t>(bytes[i])} << (8 * i);
  return static_cast<std::int64_t>(value);
}

// The first `length` bytes of a complete zlib stream, or nothing when the
// stream is damaged, does not end, or holds fewer bytes. Output grows chunk
// by chunk, so a false length costs nothing; what lies beyond `length` is
// inflated into the same chunk and dropped, only to verify the stream.
std::optional<std::string> inflateExactly(std::string_view compressed, std::size_t length) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  std::string overflow(kInflateChunk, '\0');
  std::uint64_t total = 0;
  int status = Z_OK;
  while (status == Z_OK && total <= static_cast<std::uint64_t>(kMaxRuleTextBytes)) {
    char* chunk = overflow.data();
    std::size_t room = kInflateChunk;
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
    if (chunk != overflow.data()) out.resize(out.size() - room + produced);
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END || out.size() != length) return std::nullopt;
  return out;
}

}  // namespace

RuleFileForm ruleFileForm(std::string_view bytes) {
  return bytes.starts_with(kMagic) ? RuleFileForm::Enciphered : RuleFileForm::Plain;
}

std::optional<std::string> decodeEncipheredRuleFile(std::string_view bytes) {
  if (bytes.size() < kHeaderBytes || ruleFileForm(bytes) != RuleFileForm::Enciphered) return std::nullopt;
  const std::int64_t length = readLittleEndian64(bytes.substr(kMagic.size(), kLengthBytes));
  if (length < 0 || length > kMaxRuleTextBytes) return std::nullopt;
  const std::string compressed = RuleCipher::forRuleFiles().decipher(bytes.substr(kHeaderBytes));
  return inflateExactly(compressed, static_cast<std::size_t>(length));
}

std::vector<std::string> ruleFileTextLines(std::string_view bytes) {
  if (ruleFileForm(bytes) == RuleFileForm::Plain) return splitTextLines(bytes);
  const auto text = decodeEncipheredRuleFile(bytes);
  return text ? splitTextLines(*text) : std::vector<std::string>{};
}

std::string encodeEncipheredRuleFile(std::string_view text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string compressed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), Z_BEST_COMPRESSION);
  compressed.resize(size);
  std::string file(kMagic);
  const auto length = static_cast<std::uint64_t>(text.size());
  for (std::size_t i = 0; i < kLengthBytes; ++i) file += static_cast<char>((length >> (8 * i)) & 0xFF);
  file += RuleCipher::forRuleFiles().encipher(compressed);
  return file;
}

std::optional<std::string> readRuleFileBytes(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxRuleFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace kv::rules
