#include "platform/host_files.h"

#include <array>
#include <fstream>
#include <iterator>

#include "platform/error.h"

namespace kv::platform::host {

namespace {

// Straight into the container the caller keeps: a large file is never held
// twice. The size is only a hint (a file may grow, a pipe has none).
template <typename Bytes>
Bytes readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PlatformError("cannot read " + file.string(), file.string());
  Bytes bytes;
  std::error_code ec;
  if (const auto size = std::filesystem::file_size(file, ec); !ec) bytes.reserve(size);
  std::array<char, 64 * 1024> chunk{};
  while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0)
    bytes.insert(bytes.end(), chunk.data(), chunk.data() + in.gcount());
  if (in.bad()) throw PlatformError("cannot read " + file.string(), file.string());
  return bytes;
}

}  // namespace

std::string readWholeFile(const std::filesystem::path& file) { return readAll<std::string>(file); }

std::vector<std::uint8_t> readWholeFileBytes(const std::filesystem::path& file) {
  return readAll<std::vector<std::uint8_t>>(file);
}

void writeWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw PlatformError("cannot write " + file.string(), file.string());
}

}  // namespace kv::platform::host
