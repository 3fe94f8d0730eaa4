/*
 * Splits and joins the comma-separated fields of rule lines and the comma-only parameter lists
 * inside a field. Both splitters cut the text at the first NUL, read quoted fields through
 * readQuoted and add an empty field for a trailing comma. The joiners quote a field only when it
 * holds a character that its splitter would otherwise break it at.
 */
#include "rules/comma_text.h"

namespace kv::rules {
namespace {

constexpr char kQuote = '"';
constexpr char kComma = ',';

// Code 0 is left out; text is already cut at the first NUL before any scan.
bool isBlank(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

// Unlike isBlank, this also counts NUL; it ends unquoted fields and decides quoting.
bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// Text ends at a NUL, as it does for the C strings rule lines pass through.
std::string_view upToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// A quoted field starting at text[pos] == '"'; pos moves past the closing
// quote, or to the end when the closing quote is missing.
std::string readQuoted(std::string_view text, std::size_t& pos) {
  std::string field;
  // Steps over the opening quote.
  ++pos;
  while (pos < text.size()) {
    if (text[pos] != kQuote) {
      field += text[pos++];
      continue;
    }
    // A doubled quote is one literal quote and a single one closes the field: "a""b" reads as a"b.
    if (pos + 1 < text.size() && text[pos + 1] == kQuote) {
      field += kQuote;
      pos += 2;
      continue;
    }
    // Text after the closing quote is not part of this field: "ab"x splits into "ab" and "x".
    ++pos;
    break;
  }
  return field;
}

void skipBlanks(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && isBlank(text[pos])) ++pos;
}

}  // namespace

std::string quoteField(std::string_view field) {
  std::string out(1, kQuote);
  for (char c : field) {
    if (c == kQuote) out += kQuote;
    out += c;
  }
  out += kQuote;
  return out;
}

std::vector<std::string> splitCommaText(std::string_view text) {
  text = upToNul(text);
  std::vector<std::string> fields;
  std::size_t pos = 0;
  skipBlanks(text, pos);
  // Example: ` a, "b c" ,` splits into "a", "b c" and an empty field for the trailing comma.
  while (pos < text.size()) {
    if (text[pos] == kQuote) {
      fields.push_back(readQuoted(text, pos));
    } else {
      const std::size_t start = pos;
      while (pos < text.size() && !isBlankOrControl(text[pos]) && text[pos] != kComma) ++pos;
      fields.emplace_back(text.substr(start, pos - start));
    }
    skipBlanks(text, pos);
    if (pos < text.size() && text[pos] == kComma) {
      // An empty field between two commas comes from the loop reading nothing; one after the last
      // comma has to be added here because the loop ends.
      if (pos + 1 == text.size()) fields.emplace_back();
      ++pos;
      skipBlanks(text, pos);
    }
  }
  return fields;
}

std::string joinCommaText(const std::vector<std::string>& fields) {
  // An empty text would split into no fields, so a lone empty field is written as a quoted empty
  // field.
  if (fields.size() == 1 && fields.front().empty()) return quoteField("");
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += kComma;
    const std::string& field = fields[i];
    bool needsQuotes = false;
    for (char c : field) needsQuotes = needsQuotes || isBlankOrControl(c) || c == kQuote || c == kComma;
    text += needsQuotes ? quoteField(field) : field;
  }
  return text;
}

// Blanks are kept inside entries; only commas separate them.
std::vector<std::string> splitParameterList(std::string_view text) {
  text = upToNul(text);
  std::vector<std::string> entries;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == kQuote) {
      entries.push_back(readQuoted(text, pos));
    } else {
      const std::size_t start = pos;
      while (pos < text.size() && text[pos] != kComma) ++pos;
      entries.emplace_back(text.substr(start, pos - start));
    }
    if (pos < text.size() && text[pos] == kComma) {
      if (pos + 1 == text.size()) entries.emplace_back();
      ++pos;
    }
  }
  return entries;
}

std::string joinParameterList(const std::vector<std::string>& entries) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += kComma;
    const std::string& entry = entries[i];
    // Blanks are not quoted here because they do not separate entries.
    const bool needsQuotes = entry.find_first_of("\",") != std::string::npos;
    text += needsQuotes ? quoteField(entry) : entry;
  }
  return text;
}

}  // namespace kv::rules
