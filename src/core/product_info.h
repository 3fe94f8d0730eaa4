// What is known about a detected product, in each language: the product
// information files beside the rule files ("Includes/Targets.nfo" for
// English, "Includes/Targets.<language>.nfo" for the others), one INI
// section per product, read through the language files' container the
// first time a product is looked up in that language.
#pragma once

#include <filesystem>
#include <map>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kv::core {

// A text that a file does not give.
inline constexpr const char* kNoInformation = "-";

struct TProblemInfoItem {
  std::string Company = kNoInformation;
  std::string CompanyURL = kNoInformation;
  std::string CompanyProductURL = kNoInformation;
  std::string CompanyPrivacyURL = kNoInformation;
  std::string Description = kNoInformation;  // the long texts hold CR LF
  std::string Functionality = kNoInformation;
  std::string IniFilename;
  std::string Key;  // the section: the product name the results use
  std::string Language;
  bool Loaded = false;
  std::string Privacy = kNoInformation;
  std::string Product;
  std::string Threat = kNoInformation;
};

class TProblemInfoList {
 public:
  // `includes`: the folder of the rule files.
  explicit TProblemInfoList(std::filesystem::path includes);

  // The item of `product` in `language` (both without regard to case);
  // null when that language's file does not describe it. A language's
  // file is read once, at its first lookup; one that cannot be read
  // describes nothing.
  const TProblemInfoItem* FindInfo(std::string_view product, std::string_view language);
  // The same, and English when `language` does not describe the product.
  const TProblemInfoItem* FindInfoWithFallback(std::string_view product, std::string_view language);

 private:
  void load(const std::string& language);

  std::filesystem::path includes_;
  std::set<std::string> loaded_;  // folded language names
  std::deque<TProblemInfoItem> items_;  // stays where it is: lookups hand out pointers
};

// The web addresses a text names: each "http://" or "https://" starts one
// that runs while the characters are "!", "#" to "&" or "*" to "z".
std::vector<std::string> webAddressesIn(std::string_view text);

}  // namespace kv::core
