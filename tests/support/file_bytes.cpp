/*
 * Reads a file in binary mode into bytes; an unopenable file gives an empty vector.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <iterator>

namespace kv::test {

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kv::test
