// The compressed form of language and product information files: "LCF1"
// and a zlib stream of the text.
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

namespace kv::test {

inline std::string packedContainer(std::string_view text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
  out.resize(size);
  return "LCF1" + out;
}

}  // namespace kv::test
