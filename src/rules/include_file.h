// The reader of one rule file at a time: its lines, its header and its
// products. One object serves one task (for example loading a catalogue) and
// is freed after it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "rules/name_value_list.h"

namespace kv::rules {

class TIncludeFile {
 public:
  // Remembers the file; when it exists, `lines` becomes its decoded lines
  // (none when readRuleFileLines refuses it). A missing file leaves `lines`
  // as it was. Empties the product lists either way.
  void LoadLines(const std::filesystem::path& fileName, std::vector<std::string>& lines);

  // Adds the header entries to `header` and returns the declared number of
  // rules (0 when none). Keeps all lines of the file for LineCount.
  int ReadHeader(const std::filesystem::path& fileName, NameValueList& header);

  // The product texts (without ":: ") of the remembered file, read afresh.
  const std::vector<std::string>& GetProducts();
  // The same, each cut before its first "|".
  const std::vector<std::string>& GetProductsShort();

  static void DecodeLine(std::string& line);
  static std::string ComputeChecksum(const std::vector<std::string>& lines, bool decodeFirst);

  const std::filesystem::path& FileName() const { return fileName_; }
  int LineCount() const { return lineCount_; }

 private:
  std::filesystem::path fileName_;
  std::vector<std::string> lines_;  // of the file whose header was read last
  std::vector<std::string> products_;
  std::vector<std::string> productsShort_;
  int lineCount_ = 0;
};

// The decoded lines of a rule file for a scan or a check. Throws RuleFileError
// naming the file and what is wrong with it: whatever readRuleFile and
// ruleFileTextLines refuse, a "#%" line that does not decipher, a line that
// is no text (an enciphered file whose mark is damaged reads as such), and
// lines that do not match the checksum their header declares.
std::vector<std::string> readRuleFileLines(const std::filesystem::path& fileName);

// The product name of a product text: the text before its first "|".
std::string productNameOf(const std::string& productText);

}  // namespace kv::rules
