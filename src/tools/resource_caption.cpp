/*
 * Replaces captions of the form "@file,-id" with a string from a PE file's string table.
 * ResolveCaption parses the file and number and places a bare file name in System32 under the
 * target's system root; other paths go through the resolver. It then tries the file, a ".mui"
 * beside it, and ".mui" files in a few language folders beside it. Each candidate is read through
 * TargetFiles and searched by PeStringResource, and the first non-blank string wins. Any step that
 * fails leaves the caption unchanged.
 */
#include "tools/resource_caption.h"

#include <charconv>
#include <cstdlib>
#include <vector>

#include "platform/text_codec.h"
#include "rules/pe_image.h"

namespace kv::tools {
namespace {

constexpr std::uint32_t kRtString = 6;
constexpr std::uint32_t kStringsPerBlock = 16;
// Language folders a language file is looked for in, most likely first.
constexpr std::string_view kLanguageFolders[] = {"en-US", "en-GB", "de-DE", "fr-FR"};

std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Little-endian; the caller has checked that both bytes are inside the span.
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// A missing or unreadable file gives nullopt, so the caller moves on to its next candidate.
std::optional<std::string> stringOfFile(const TargetFiles& files, const std::string& path, std::uint32_t id) {
  if (!files.fileExists(path)) return std::nullopt;
  const auto bytes = files.ops().readFile(path);
  if (!bytes) return std::nullopt;
  return PeStringResource(bytes.value(), id);
}

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // Blanks, tabs and line ends are cut from both ends: "  Net \r\n" gives "Net", and an all-blank
  // text gives an empty string.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::optional<std::string> PeStringResource(std::span<const std::uint8_t> image, std::uint32_t id) {
  const auto pe = rules::PeImage::parse(image);
  if (!pe) return std::nullopt;
  // Strings are stored sixteen per block, under block number id / 16 + 1. Id 1000 lies in block 63
  // as entry 1000 % 16 = 8.
  const rules::PeResource* block = pe->findResource(kRtString, id / kStringsPerBlock + 1);
  if (!block) return std::nullopt;
  const std::span<const std::uint8_t> data = pe->resourceData(*block);
  // Sixteen counted UTF-16 strings, the empty ones as a zero count.
  std::size_t at = 0;
  for (std::uint32_t index = 0; index < kStringsPerBlock; ++index) {
    // A truncated block gives nullopt rather than a read past its end.
    if (at + 2 > data.size()) return std::nullopt;
    // The count is in UTF-16 units; doubled, it gives the byte length.
    const std::size_t length = le16(data, at) * 2u;
    at += 2;
    if (at + length > data.size()) return std::nullopt;
    if (index == id % kStringsPerBlock) {
      // An empty entry counts as no string.
      if (length == 0) return std::nullopt;
      return platform::utf16LeBytesToUtf8(data.data() + at, length);
    }
    at += length;
  }
  return std::nullopt;
}

std::string ResolveCaption(std::string_view caption, ItemFileResolver& resolver, const TargetFiles& files) {
  if (!caption.starts_with('@')) return std::string(caption);
  const auto comma = caption.find(',');
  if (comma == std::string_view::npos) return std::string(caption);
  const std::string_view number = caption.substr(comma + 1);
  long value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The whole text after the comma must be a nonzero number: "-101" gives id 101 through the
  // absolute value, while "-101x" or "0" keep the caption as it is.
  if (error != std::errc() || end != number.data() + number.size() || value == 0) return std::string(caption);
  const auto id = static_cast<std::uint32_t>(std::labs(value));
  std::string file(caption.substr(1, comma - 1));
  // A name without any backslash is taken to lie in System32.
  file = file.find('\\') == std::string::npos ? files.target().systemRoot() + "\\System32\\" + file
                                              : resolver.CommandLineFile(file);
  std::vector<std::string> candidates{file, file + ".mui"};
  // Without a backslash, npos + 1 wraps to 0, so the language candidates become "en-US\name.mui"
  // and so on.
  const auto slash = file.rfind('\\');
  for (const std::string_view language : kLanguageFolders)
    candidates.push_back(file.substr(0, slash + 1) + std::string(language) + "\\" + file.substr(slash + 1) + ".mui");
  for (const std::string& candidate : candidates)
    if (auto text = stringOfFile(files, candidate, id)) {
      std::string clean = trimmed(std::move(*text));
      // A string that trims to nothing is passed over so that later candidates get their turn.
      if (!clean.empty()) return clean;
    }
  return std::string(caption);
}

}  // namespace kv::tools
