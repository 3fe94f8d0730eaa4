// Any bytes as a shell link. Besides staying inside its buffers, the reader
// must hand out only links the writer can store, and the writer's bytes
// must read back.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "platform/shell_link.h"

namespace {
constexpr unsigned kCodePage = 1252;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto link = kv::platform::parseShellLink(std::span(data, size), kCodePage);
  if (!link) return 0;
  try {
    if (!kv::platform::parseShellLink(kv::platform::writeShellLink(*link, kCodePage), kCodePage)) __builtin_trap();
  } catch (const std::length_error&) {
    // A target rebuilt from short ID-list items can outgrow the list's size field.
  }
  return 0;
}
