// Language files: an INI text, plain or in the compressed container, that
// holds the program's messages ("Messages"), the captions of the window's
// controls (one section per form and container) and, in "Main", the
// language's own name, its "use" phrase, font and reading order.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_file.h"

namespace kv::config {

inline constexpr const char* kLanguagesFolder = "Languages";
inline constexpr const char* kLanguageExtension = ".tvl";
inline constexpr const char* kEnglishLanguage = "English";
inline constexpr const char* kMainSection = "Main";
inline constexpr const char* kMessagesSection = "Messages";
// The product key's value that keeps the chosen language's name.
inline constexpr const char* kLanguageValue = "Language";

enum class ReadingOrder { LeftToRight, RightToLeft, RightToLeftNoAlign, RightToLeftReadingOnly };

struct LanguageFont {
  std::string name = "MS Sans Serif";
  int size = 8;
  int charset = 0;
};

// Key -> text, with "std::less<>" so that views can look texts up.
using LanguageTexts = std::map<std::string, std::string, std::less<>>;

class LanguageFile {
 public:
  // An empty language: every lookup misses.
  LanguageFile() = default;
  LanguageFile(std::filesystem::path file, IniFile ini);

  const std::filesystem::path& file() const { return file_; }
  // The file name without folder and extension ("German").
  std::string name() const;
  // [Main] "LanguageName", or the name when that is empty.
  std::string displayName() const;
  std::string useTerm() const;
  std::string helpFile() const;
  ReadingOrder readingOrder() const;
  LanguageFont font() const;

  // The "Messages" section unescaped, without empty values and values that
  // are not valid UTF-8 (the English text stands in for those).
  LanguageTexts messages() const;
  // Any section read the same way.
  LanguageTexts sectionTexts(std::string_view section) const;
  // One control text unescaped; nullopt when the file lacks it, leaves it
  // empty or holds no valid UTF-8 there.
  std::optional<std::string> text(std::string_view section, std::string_view key) const;

  const IniFile& ini() const { return ini_; }

 private:
  std::filesystem::path file_;
  IniFile ini_;
};

// Reads a language file in either form. [Main] "FontUTF8" says whether the
// text is UTF-8; otherwise it is taken as Windows-1252. Throws IniReadError
// when the file cannot be read or inflated.
LanguageFile readLanguageFile(const std::filesystem::path& file);
// The files "*.tvl" of `folder`, sorted by file name; a file that cannot be
// read is left out. No folder gives no languages.
std::vector<LanguageFile> installedLanguages(const std::filesystem::path& folder);
// The file of language `name` in `folder`.
std::filesystem::path languageFilePath(const std::filesystem::path& folder, std::string_view name);

// Writes every built-in English message (escaped) into "Messages", the
// English dialog texts into "Dialogs" and the English [Main] entries,
// keeping whatever else `ini` holds.
void writeEnglishMessages(IniFile& ini);
// Writes `ini` plain, as UTF-8 (and says so in [Main] "FontUTF8").
void saveLanguageFile(const std::filesystem::path& file, IniFile ini);

// Puts the file's messages and dialog texts in place of the current ones.
void applyLanguageMessages(const LanguageFile& language);

}  // namespace kv::config
