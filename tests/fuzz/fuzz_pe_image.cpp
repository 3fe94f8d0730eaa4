// Any bytes as an executable: headers, sections, exports, every resource
// (each also read as a version block) and the signature, as the advanced
// check reads them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "rules/authenticode.h"
#include "rules/pe_image.h"
#include "rules/pe_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto image = kv::rules::PeImage::parse(bytes);
  if (!image) return 0;
  std::size_t touched = 0;
  for (const auto& section : image->sections()) {
    const auto raw = image->sectionBytes(section);
    if (!raw.empty()) touched += raw.back();
  }
  if (const auto entry = image->entryPointOffset(); entry && *entry >= size) __builtin_trap();
  for (const auto& resource : image->resources()) {
    const auto content = image->resourceData(resource);
    if (content.size() > resource.size) __builtin_trap();
    if (const auto version = kv::rules::parseVersionResource(content)) touched += version->strings.size();
  }
  touched += image->resourceTypes().size() + image->exportNames().size();
  const auto signature = kv::rules::readAuthenticode(*image, bytes);
  if (signature.valid) touched += signature.signerFields.size();
  return touched == SIZE_MAX;
}
