/*
 * Reads, interprets and writes language files. readLanguageFile gets the INI text through the
 * container and parses it once to see [Main] "FontUTF8". Unless that is true, it parses again
 * after converting from code page 1252. LanguageFile answers lookups from its IniFile, falling
 * back when values are missing or empty, and text values must pass isUtf8 before they are
 * unescaped. On the write side, built-in English texts are escaped into an IniFile, which
 * saveLanguageFile marks as UTF-8 and writes durably.
 */
#include "config/language_file.h"

#include <algorithm>
#include <charconv>

#include "config/dialog_texts.h"
#include "config/language_container.h"
#include "config/language_text.h"
#include "config/messages.h"
#include "platform/durable_file.h"
#include "platform/text_codec.h"

namespace kv::config {
namespace fs = std::filesystem;

namespace {

// Text counts as valid UTF-8 when it comes back unchanged from a round trip through UTF-16.
bool isUtf8(std::string_view text) { return platform::utf16ToUtf8(platform::utf8ToUtf16(text)) == text; }

// "1", and "true" or "yes" in any case, count as true; "0", "on" and anything else do not.
bool truthy(std::string_view value) {
  return value == "1" || platform::equalsNoCase(value, "true") || platform::equalsNoCase(value, "yes");
}

// The whole value must parse as a number. "12" gives 12, while "12pt", an empty value and an
// out-of-range number all give the fallback.
int numberOr(const std::optional<std::string>& value, int fallback) {
  if (!value) return fallback;
  int number = 0;
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), number);
  return ec == std::errc() && end == value->data() + value->size() ? number : fallback;
}

// An empty value is treated like a missing one.
std::string readOr(const IniFile& ini, std::string_view key, std::string_view fallback) {
  const auto value = ini.read(kMainSection, key);
  return value && !value->empty() ? *value : std::string(fallback);
}

// Only the exact marker is replaced, so "a%0D%0Ab" becomes "a", CR LF, "b"; start then skips the
// six marker characters.
std::string lineBreaksOf(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at = text.find("%0D%0A"); at != std::string_view::npos; at = text.find("%0D%0A", start)) {
    out.append(text.substr(start, at - start)).append("\r\n");
    start = at + 6;
  }
  return out.append(text.substr(start));
}

}  // namespace

LanguageFile::LanguageFile(fs::path file, IniFile ini) : file_(std::move(file)), ini_(std::move(ini)) {}

std::string LanguageFile::name() const { return file_.stem().string(); }

std::string LanguageFile::displayName() const { return readOr(ini_, "LanguageName", name()); }

std::string LanguageFile::useTerm() const { return readOr(ini_, "Use", ""); }

std::string LanguageFile::helpFile() const { return readOr(ini_, "HelpFile", "Help\\English.chm"); }

// A missing value and an unknown value both give LeftToRight; the comparisons ignore case.
ReadingOrder LanguageFile::readingOrder() const {
  const std::string mode = readOr(ini_, "BiDiMode", "LR");
  if (platform::equalsNoCase(mode, "RL")) return ReadingOrder::RightToLeft;
  if (platform::equalsNoCase(mode, "RLNA")) return ReadingOrder::RightToLeftNoAlign;
  if (platform::equalsNoCase(mode, "RLRO")) return ReadingOrder::RightToLeftReadingOnly;
  return ReadingOrder::LeftToRight;
}

// Each field keeps its LanguageFont default when its key is missing or empty, or is not a whole
// number.
LanguageFont LanguageFile::font() const {
  LanguageFont font;
  font.name = readOr(ini_, "FontName", font.name);
  font.size = numberOr(ini_.read(kMainSection, "FontSize"), font.size);
  font.charset = numberOr(ini_.read(kMainSection, "FontCharset"), font.charset);
  return font;
}

LanguageTexts LanguageFile::messages() const { return sectionTexts(kMessagesSection); }

LanguageTexts LanguageFile::sectionTexts(std::string_view section) const {
  LanguageTexts texts;
  for (const std::string& key : ini_.keyNames(section))
    if (auto value = text(section, key)) texts.emplace(key, std::move(*value));
  return texts;
}

// A value with invalid bytes is rejected before unescaping, so the lookup misses and the caller's
// default text applies.
std::optional<std::string> LanguageFile::text(std::string_view section, std::string_view key) const {
  const auto value = ini_.read(section, key);
  if (!value || value->empty() || !isUtf8(*value)) return std::nullopt;
  return unescapeLanguageText(*value);
}

LanguageFile readLanguageFile(const fs::path& file) {
  const std::string text = readContainerFile(file);
  IniFile ini = IniFile::parse(text);
  const auto utf8 = ini.read(kMainSection, "FontUTF8");
  // The first parse can find the flag, because its key and its values are plain ASCII in either
  // encoding. The re-parse converts the original text, not the parsed one.
  if (!utf8 || !truthy(*utf8)) ini = IniFile::parse(platform::ansiToUtf8(text, kIniCodePage));
  return LanguageFile(file, std::move(ini));
}

std::vector<LanguageFile> installedLanguages(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // An error while opening or stepping ends the scan quietly and keeps the files found so far; a
  // missing folder gives none.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && platform::equalsNoCase(it->path().extension().string(), kLanguageExtension))
      files.push_back(it->path());
  // Sorting by path makes the order independent of how the folder lists its entries.
  std::sort(files.begin(), files.end());
  std::vector<LanguageFile> languages;
  for (const fs::path& file : files) {
    try {
      languages.push_back(readLanguageFile(file));
    } catch (const IniReadError&) {
      // An unreadable file is not offered; the others still are.
    }
  }
  return languages;
}

fs::path languageFilePath(const fs::path& folder, std::string_view name) {
  return folder / (std::string(name) + kLanguageExtension);
}

void writeEnglishMessages(IniFile& ini) {
  // The built-in texts mark line breaks as the file does; they are turned
  // into breaks first so that the marker is not escaped as percent signs.
  for (const MessageEntry& entry : messageTable())
    ini.write(kMessagesSection, entry.key, escapeLanguageText(lineBreaksOf(entry.english)));
  // Dialog defaults are escaped as they stand, with no line-break conversion.
  for (const MessageEntry& entry : dialogDefaults())
    ini.write(kDialogsSection, entry.key, escapeLanguageText(entry.english));
  ini.write(kMainSection, "LanguageName", kEnglishLanguage);
  ini.write(kMainSection, "Use", "Use english language");
  ini.write(kMainSection, "HelpFile", "Help\\English.chm");
}

void saveLanguageFile(const fs::path& file, IniFile ini) {
  // The flag is set because text() writes UTF-8, so the next read skips the 1252 conversion.
  // Because `ini` is taken by value, the caller's copy stays without the flag.
  ini.write(kMainSection, "FontUTF8", "1");
  // Language files are for everyone on the machine to read.
  platform::writeFileDurably(file, ini.text(), {.mode = 0644, .createFolders = true});
}

void applyLanguageMessages(const LanguageFile& language) {
  setMessageTranslation(language.messages());
  setDialogTranslation(language.sectionTexts(kDialogsSection));
}

}  // namespace kv::config
