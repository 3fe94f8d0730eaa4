/*
 * Turns a language container's bytes into INI text. readContainerFile checks the file's size,
 * reads it whole in binary and passes the bytes to containerText. containerText inflates them when
 * they begin with the indicator followed by "1", and otherwise returns them unchanged. Every
 * failure becomes an IniReadError naming the file, and both the stored size and the inflated size
 * are capped at kMaxContainerText.
 */
#include "config/language_container.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kv::config {
namespace fs = std::filesystem;

namespace {

std::string inflateAll(std::string_view compressed, const std::string& where) {
  z_stream stream{};
  // Only the init step's failure is reported as out of memory.
  if (inflateInit(&stream) != Z_OK) throw IniReadError(where + ": cannot be inflated: out of memory");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  std::array<char, 16384> chunk{};
  int status = Z_OK;
  // Each pass fills one 16384-byte chunk. inflate returns Z_OK while it makes progress, so the
  // loop ends on Z_STREAM_END, on an error, or on Z_BUF_ERROR when the input runs out before the
  // stream ends.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk.data(), chunk.size() - stream.avail_out);
    // Setting a status other than Z_OK stops the loop once the output passes the cap, so a stream
    // that expands hugely is cut off at most one chunk past the limit.
    if (out.size() > kMaxContainerText) status = Z_MEM_ERROR;
  }
  inflateEnd(&stream);
  // Any ending but a complete stream throws. The size test comes first so that an oversized output
  // is reported as such, not as damage.
  if (status != Z_STREAM_END) {
    if (out.size() > kMaxContainerText)
      throw IniReadError(where + ": inflates to more than " + std::to_string(kMaxContainerText) + " bytes");
    throw IniReadError(where + ": its compressed text is damaged or cut short");
  }
  return out;
}

}  // namespace

std::string containerText(std::string_view bytes, const std::string& where) {
  const std::string header = std::string(kCompressIndicator) + "1";
  // The header must be followed by at least one byte; a file holding exactly "LCF1" comes back as
  // plain text.
  if (bytes.size() > header.size() && bytes.starts_with(header))
    return inflateAll(bytes.substr(header.size()), where);
  return std::string(bytes);
}

std::string readContainerFile(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) throw IniReadError("cannot read " + file.string() + ": " + ec.message());
  // Checked before reading so that a huge file is never loaded; a folder already fails in
  // file_size and gives its error message.
  if (size > kMaxContainerText)
    throw IniReadError("cannot read " + file.string() + ": larger than " + std::to_string(kMaxContainerText) + " bytes");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw IniReadError("cannot read " + file.string() + ": " + std::strerror(errno));
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw IniReadError("cannot read " + file.string() + ": I/O error");
  return containerText(bytes, file.string());
}

}  // namespace kv::config
