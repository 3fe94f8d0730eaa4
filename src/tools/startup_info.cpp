/*
 * Loads startup-info files per language and answers lookups against them. `fileLines` reads and
 * decodes one file into lines, `ParseStartupInfo` turns those lines into entries, and `items`
 * caches each language's entries in `loaded_` the first time that language is asked for. `Lookup`
 * filters the cached entries by value name and file name, retrying in English when the language
 * finds none. `ColouringOf` reduces a lookup's result to one category.
 */
#include "tools/startup_info.h"

#include <fstream>
#include <sstream>

#include "platform/text_codec.h"

namespace kv::tools {
namespace {

constexpr std::string_view kEnglish = "English";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// Database files are small; a larger one is not a database.
constexpr std::streamsize kMaxInfoFileSize = 16 << 20;

std::string unquoted(std::string text) {
  // The search restarts from the front after each replacement, so every occurrence is replaced:
  // `say &quot;hi&quot;` becomes `say "hi"`.
  for (std::size_t at; (at = text.find("&quot;")) != std::string::npos;) text.replace(at, 6, "\"");
  return text;
}

TStartupCategory categoryOf(std::string_view text) {
  // Case is ignored, so "y" and "Y" both give scRegular; any other text, empty included, gives
  // scUnknown.
  if (platform::equalsNoCase(text, "Y")) return TStartupCategory::scRegular;
  if (platform::equalsNoCase(text, "N")) return TStartupCategory::scNotRequired;
  if (platform::equalsNoCase(text, "U")) return TStartupCategory::scUserPreference;
  if (platform::equalsNoCase(text, "X")) return TStartupCategory::scMalware;
  return TStartupCategory::scUnknown;
}

// The file's lines; an 8-bit file is read as Windows-1252, one with the
// UTF-8 mark as UTF-8.
std::vector<std::string> fileLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(kMaxInfoFileSize), '\0');
  in.read(bytes.data(), kMaxInfoFileSize);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  // A read that fills the whole 16 MiB buffer cannot tell a file of exactly that size from a
  // larger one, so both give no lines.
  if (in.gcount() == kMaxInfoFileSize) return {};
  // Without the mark, every byte goes through the Windows-1252 conversion; with it, the three mark
  // bytes are dropped and the rest is kept as it is.
  const std::string text =
      bytes.starts_with(kUtf8Mark) ? bytes.substr(kUtf8Mark.size()) : platform::ansiToUtf8(bytes, 1252);
  std::vector<std::string> lines;
  std::istringstream split(text);
  for (std::string line; std::getline(split, line);) {
    // getline splits only on '\n', so one trailing '\r' is cut to read CRLF files; a last line
    // without a newline is still kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

std::vector<TStartupInfoItem> ParseStartupInfo(const std::vector<std::string>& lines, const std::string& language,
                                               const std::string& iniFilename) {
  std::vector<TStartupInfoItem> items;
  for (const std::string& line : lines) {
    // "[]" is also a section and opens an entry with an empty key.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      items.push_back({TStartupCategory::scUnknown, "", "", iniFilename, line.substr(1, line.size() - 2), language, ""});
      continue;
    }
    const auto equals = line.find('=');
    // Name and value are not trimmed, so "FILENAME = a.exe" matches no known name; a repeated name
    // overwrites the earlier value.
    if (items.empty() || equals == std::string::npos) continue;
    const std::string_view name = std::string_view(line).substr(0, equals);
    std::string value = line.substr(equals + 1);
    TStartupInfoItem& item = items.back();
    if (platform::equalsNoCase(name, "FILENAME")) item.Filename = std::move(value);
    else if (platform::equalsNoCase(name, "DESCRIPTION")) item.Description = unquoted(std::move(value));
    else if (platform::equalsNoCase(name, "SOURCE")) item.Source = std::move(value);
    else if (platform::equalsNoCase(name, "CONFIRMED")) item.Category = categoryOf(value);
  }
  return items;
}

const std::vector<TStartupInfoItem>& TStartupInfoList::items(const std::string& language) {
  if (const auto known = loaded_.find(language); known != loaded_.end()) return known->second;
  // For example, "German" gives "Startup.German.tnfo".
  const std::string name = language == kEnglish ? "Startup.tnfo" : "Startup." + language + ".tnfo";
  const std::filesystem::path file = includes_ / name;
  // A missing or oversized file caches an empty list, so it is not read again.
  return loaded_[language] = ParseStartupInfo(fileLines(file), language, file.string());
}

std::vector<const TStartupInfoItem*> TStartupInfoList::Lookup(std::string_view valueName, std::string_view fileName,
                                                              const std::string& language) {
  std::vector<const TStartupInfoItem*> found;
  // Substring match on folded text: "tool.exe" matches a Filename of "C:\App\Tool.exe", and an
  // empty `fileName` matches every Filename.
  const std::string wanted = platform::foldCase(fileName);
  for (const TStartupInfoItem& item : items(language))
    if (platform::equalsNoCase(item.Key, valueName) && platform::foldCase(item.Filename).find(wanted) != std::string::npos)
      found.push_back(&item);
  // Recursion happens only for a non-English language, so at most one retry.
  if (found.empty() && language != kEnglish) return Lookup(valueName, fileName, std::string(kEnglish));
  return found;
}

StartupColouring ColouringOf(const std::vector<const TStartupInfoItem*>& matches) {
  // Exactly one match colours the entry.
  if (matches.size() != 1) return {};
  return {true, matches.front()->Category};
}

}  // namespace kv::tools
