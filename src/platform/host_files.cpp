#include "platform/host_files.h"

#include <fstream>
#include <iterator>

#include "platform/error.h"

namespace kv::platform::host {

std::string readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PlatformError("cannot read " + file.string(), file.string());
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw PlatformError("cannot read " + file.string(), file.string());
  return bytes;
}

std::vector<std::uint8_t> readWholeFileBytes(const std::filesystem::path& file) {
  const std::string bytes = readWholeFile(file);
  return {bytes.begin(), bytes.end()};
}

void writeWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw PlatformError("cannot write " + file.string(), file.string());
}

}  // namespace kv::platform::host
