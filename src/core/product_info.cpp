/*
 * Loads product descriptions from per-language INI files in the rules folder and looks products up
 * by name and language, both compared without case. A language's file is read at most once, at its
 * first lookup, and its sections become items appended to a deque, so returned pointers stay
 * valid. Text that is not valid UTF-8 is converted from the INI code page before parsing.
 * webAddressesIn pulls http and https addresses out of free text.
 */
#include "core/product_info.h"

#include <algorithm>

#include "config/ini_file.h"
#include "config/language_container.h"
#include "config/language_file.h"
#include "platform/text_codec.h"

namespace kv::core {
namespace fs = std::filesystem;

namespace {

std::string withLineBreaks(std::string text) {
  // The search resumes 2 past the match, just after the inserted CR LF: "a%0D%0Ab" becomes
  // "a\r\nb" and the scan goes on from "b".
  for (std::size_t at = text.find("%0D%0A"); at != std::string::npos; at = text.find("%0D%0A", at + 2))
    text.replace(at, 6, "\r\n");
  return text;
}

// Text counts as UTF-8 when a round trip through UTF-16 gives back the same bytes; invalid
// sequences change in that trip.
bool isUtf8(std::string_view text) { return platform::utf16ToUtf8(platform::utf8ToUtf16(text)) == text; }

bool addressCharacter(char c) { return c == '!' || (c >= '#' && c <= '&') || (c >= '*' && c <= 'z'); }

}  // namespace

TProblemInfoList::TProblemInfoList(fs::path includes) : includes_(std::move(includes)) {}

void TProblemInfoList::load(const std::string& language) {
  const bool english = platform::equalsNoCase(language, config::kEnglishLanguage);
  const fs::path file = includes_ / (english ? "Targets.nfo" : "Targets." + language + ".nfo");
  std::string text;
  try {
    text = config::readContainerFile(file);
  } catch (const config::IniReadError&) {
    return;  // a missing or unreadable file describes nothing
  }
  // Files written as UTF-8 are taken as such, older ones as Windows-1252.
  if (!isUtf8(text)) text = platform::ansiToUtf8(text, config::kIniCodePage);
  const config::IniFile ini = config::IniFile::parse(text);
  for (const std::string& section : ini.sectionNames()) {
    TProblemInfoItem item;
    item.IniFilename = file.string();
    item.Key = section;
    item.Language = language;
    const auto read = [&](const char* key, bool lines) {
      const std::string value = ini.read(section, key).value_or("");
      // An absent or empty key reads as kNoInformation, which is never passed through line-break
      // expansion.
      if (value.empty()) return std::string(kNoInformation);
      return lines ? withLineBreaks(value) : value;
    };
    item.Company = read("Company", false);
    item.Threat = read("Threat", false);
    item.CompanyURL = read("CompanyURL", false);
    item.CompanyProductURL = read("CompanyProductURL", false);
    item.CompanyPrivacyURL = read("CompanyPrivacyURL", false);
    item.Functionality = read("Functionality", true);
    item.Privacy = read("Privacy", true);
    item.Description = read("Description", true);
    item.Product = read("Product", false);
    // A section without a product name shows its own section name.
    if (item.Product == kNoInformation) item.Product = section;
    item.Loaded = true;
    items_.push_back(std::move(item));
  }
}

const TProblemInfoItem* TProblemInfoList::FindInfo(std::string_view product, std::string_view language) {
  const std::string name(language);
  // The language is marked as loaded before load runs, so a file that is missing or fails to read
  // is not tried again on later lookups.
  if (loaded_.insert(platform::foldCase(name)).second) load(name);
  const auto found = std::find_if(items_.begin(), items_.end(), [&](const TProblemInfoItem& item) {
    return platform::equalsNoCase(item.Key, product) && platform::equalsNoCase(item.Language, language);
  });
  return found == items_.end() ? nullptr : &*found;
}

const TProblemInfoItem* TProblemInfoList::FindInfoWithFallback(std::string_view product, std::string_view language) {
  if (const TProblemInfoItem* item = FindInfo(product, language)) return item;
  // Prevents a second, identical lookup when the asked language is already English.
  if (platform::equalsNoCase(language, config::kEnglishLanguage)) return nullptr;
  return FindInfo(product, config::kEnglishLanguage);
}

std::vector<std::string> webAddressesIn(std::string_view text) {
  std::vector<std::string> addresses;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::string_view rest = text.substr(at);
    if (!rest.starts_with("http://") && !rest.starts_with("https://")) continue;
    // The address starts with its scheme and then takes characters while addressCharacter accepts
    // them, so it stops at a space, quote or ')'.
    std::size_t end = rest.find("://") + 3;
    while (end < rest.size() && addressCharacter(rest[end])) ++end;
    addresses.emplace_back(rest.substr(0, end));
    // Together with the loop's increment, this resumes the scan just past the address, so no match
    // starts inside one already taken.
    at += end - 1;
  }
  return addresses;
}

}  // namespace kv::core
