/*
 * Packs rule lines into one of four forms after refusing any line with a control character: the
 * whole text enciphered, the text as it is, or each body line encoded on its own while the leading
 * "//" header, empty lines and "::" product lines stay plain. It also sets the checksum entry of
 * the header.
 */
#include "rules/rule_file_writer.h"

#include <stdexcept>

#include "rules/line_codec.h"
#include "rules/rule_file_checksum.h"
#include "rules/rule_file_container.h"
#include "rules/text_lines.h"

namespace kv::rules {
namespace {

constexpr std::string_view kChecksumEntry = "// checksum: ";

bool isHeaderLine(std::string_view line) { return line.starts_with("//"); }

// Lines that must stay readable without decoding.
bool staysPlain(std::string_view line, bool inHeader) {
  return inHeader || line.empty() || line.starts_with(":: ");
}

std::string encodeLine(const std::string& line, PackForm form, std::size_t number) {
  // The blank is what the reader drops along with the two-character prefix, so "abc" is encoded
  // from " abc".
  const std::string body = " " + line;
  if (form == PackForm::Lines) return encipherLine(body);
  auto scrambled = scrambleLine(body);
  if (!scrambled)
    throw std::invalid_argument("line " + std::to_string(number) +
                                " holds characters that cannot be scrambled: " + line);
  return *scrambled;
}

// The reader takes a control character for damage, so none is written.
void requireText(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (findControlCharacter(lines[i]) != std::string::npos)
      throw std::invalid_argument("line " + std::to_string(i + 1) + " holds a control character: " + lines[i]);
}

// The header is the run of "//" lines at the start; it ends at the first other line, even an empty
// one, and is 0 when the first line is not a "//" line.
std::size_t headerEnd(const std::vector<std::string>& lines) {
  std::size_t end = 0;
  while (end < lines.size() && isHeaderLine(lines[end])) ++end;
  return end;
}

}  // namespace

std::string packRuleFile(const std::vector<std::string>& lines, PackForm form) {
  requireText(lines);
  if (form == PackForm::Enciphered) return encodeEncipheredRuleFile(joinTextLines(lines));
  if (form == PackForm::Plain) return joinTextLines(lines);
  const std::size_t header = headerEnd(lines);
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    out.push_back(staysPlain(lines[i], i < header) ? lines[i] : encodeLine(lines[i], form, i + 1));
  return joinTextLines(out);
}

std::vector<std::string> withChecksumHeader(std::vector<std::string> lines) {
  // Computed before the entry is placed; the entry is a "//" line, which the checksum skips, so
  // placing it leaves the value valid.
  const std::string entry = std::string(kChecksumEntry) + "A" + ComputeChecksum(lines, true);
  const std::size_t header = headerEnd(lines);
  for (std::size_t i = 0; i < header; ++i)
    if (std::string_view(lines[i]).starts_with(kChecksumEntry)) {
      lines[i] = entry;
      return lines;
    }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header), entry);
  return lines;
}

}  // namespace kv::rules
