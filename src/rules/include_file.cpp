/*
 * Reads rule files into text lines and parses their comment header. readRuleFileLines decodes and
 * checks every line and names the file on failure. TIncludeFile keeps the file name set by
 * LoadLines or ReadHeader, and GetProducts reads that file again to collect the lines starting
 * with ":: ". GetProductsShort cuts each product at its first "|".
 */
#include "rules/include_file.h"

#include <charconv>
#include <system_error>

#include "platform/hex_text.h"
#include "rules/line_codec.h"
#include "rules/rule_file_checksum.h"
#include "rules/rule_file_container.h"
#include "rules/text_lines.h"

namespace kv::rules {
namespace {

constexpr std::string_view kCommentPrefix = "//";
constexpr std::string_view kCountPrefix = "// count:";
// The number of "// count:" starts at the 11th character, one after the colon
// and its blank; written without the blank, the first digit is lost.
constexpr std::size_t kCountValueStart = 10;
constexpr std::string_view kEntryPrefix = "// ";
constexpr std::string_view kEntrySeparator = ": ";
constexpr std::string_view kProductPrefix = ":: ";

// Only spaces are trimmed; a tab stays and makes the number fail to parse.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The header run: comment lines from the top up to the first empty line or
// the first line that is not a comment.
int parseHeaderRun(const std::vector<std::string>& lines, NameValueList& header) {
  int count = 0;
  for (const std::string& line : lines) {
    const std::string_view view(line);
    if (view.empty() || !view.starts_with(kCommentPrefix)) break;
    // "// count: 42" gives "42" from the 11th character and a count of 42. A value that does not
    // parse whole leaves the count as it was, and a later count line wins.
    if (view.starts_with(kCountPrefix) && view.size() > kCountValueStart) {
      const std::string_view digits = trimBlanks(view.substr(kCountValueStart));
      int value = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (ec == std::errc() && end == digits.data() + digits.size()) count = value;
    }
    // A count line is also an entry: "count: 42" splits at ": " into the name "count" and the
    // value "42". Lines without ": " add nothing.
    if (view.starts_with(kEntryPrefix)) {
      const std::string_view entry = view.substr(kEntryPrefix.size());
      const std::size_t colon = entry.find(kEntrySeparator);
      if (colon != std::string_view::npos)
        header.emplace_back(entry.substr(0, colon), entry.substr(colon + kEntrySeparator.size()));
    }
  }
  return count;
}

std::string noText(std::size_t index, std::uint8_t code) {
  // Lines are reported counting from 1, hence index + 1.
  return "holds no text in line " + std::to_string(index + 1) + " (the control character 0x" +
         platform::upperHex(std::span(&code, 1)) + "): it is damaged, or an enciphered file that lost its mark";
}

// The lines decoded and checked one by one, so that the first bad line is
// the one named.
std::vector<std::string> decodedLines(const std::string& bytes) {
  std::vector<std::string> lines = ruleFileTextLines(bytes);
  // Only lines of the plain form pass through DecodeLine; the control-character check applies to
  // every form.
  const bool plain = ruleFileForm(bytes) == RuleFileForm::Plain;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (plain && !rules::DecodeLine(lines[i])) throw RuleFileError("cannot decipher its line " + std::to_string(i + 1));
    if (const std::size_t at = findControlCharacter(lines[i]); at != std::string::npos)
      throw RuleFileError(noText(i, static_cast<std::uint8_t>(lines[i][at])));
  }
  return lines;
}

}  // namespace

std::vector<std::string> readRuleFileLines(const std::filesystem::path& fileName) {
  try {
    return decodedLines(readRuleFile(fileName));
  } catch (const RuleFileError& e) {
    throw RuleFileError(fileName.string() + " " + e.what());
  }
}

void TIncludeFile::LoadLines(const std::filesystem::path& fileName, std::vector<std::string>& lines) {
  fileName_ = fileName;
  products_.clear();
  productsShort_.clear();
  std::error_code ec;
  // A missing file returns with `lines` and the line count as they were, though the products are
  // already cleared.
  if (!std::filesystem::exists(fileName, ec)) return;
  try {
    lines = readRuleFileLines(fileName);
  } catch (const RuleFileError&) {
    // A file that cannot be read or checked yields no lines instead of an error.
    lines.clear();
  }
  lineCount_ = static_cast<int>(lines.size());
}

int TIncludeFile::ReadHeader(const std::filesystem::path& fileName, NameValueList& header) {
  fileName_ = fileName;
  try {
    // The header comes from the raw text lines, without the per-line decoding and checks; `header`
    // is appended to, not cleared.
    lines_ = ruleFileTextLines(readRuleFile(fileName));
  } catch (const RuleFileError&) {
    lines_.clear();
  }
  lineCount_ = static_cast<int>(lines_.size());
  return parseHeaderRun(lines_, header);
}

const std::vector<std::string>& TIncludeFile::GetProducts() {
  std::vector<std::string> lines;
  // LoadLines clears the products first, so each call rereads the file instead of adding to an
  // earlier result.
  LoadLines(fileName_, lines);
  for (const std::string& line : lines)
    if (std::string_view(line).starts_with(kProductPrefix))
      products_.push_back(line.substr(kProductPrefix.size()));
  return products_;
}

const std::vector<std::string>& TIncludeFile::GetProductsShort() {
  // productsShort_ is cleared by the LoadLines inside GetProducts, so it too is rebuilt on each
  // call.
  GetProducts();
  for (const std::string& product : products_) productsShort_.push_back(productNameOf(product));
  return productsShort_;
}

void TIncludeFile::DecodeLine(std::string& line) { rules::DecodeLine(line); }

std::string TIncludeFile::ComputeChecksum(const std::vector<std::string>& lines, bool decodeFirst) {
  return rules::ComputeChecksum(lines, decodeFirst);
}

std::string productNameOf(const std::string& productText) {
  // "Spy|details" gives "Spy"; without a "|" the whole text is kept.
  return productText.substr(0, productText.find('|'));
}

}  // namespace kv::rules
