/*
 * Exports one tab's product captions as a text file. The file is always named like the chosen one
 * with a ".txt" extension. The caller can ask productListReplacesOtherFile before writing, to
 * learn whether that would replace a file the dialog never asked about.
 */
#include "core/product_list_export.h"

#include "platform/durable_file.h"
#include "rules/text_lines.h"

namespace kv::core {
namespace fs = std::filesystem;

fs::path productListFile(const fs::path& chosen) {
  fs::path file = chosen;
  // "list.csv" gives "list.txt", and "list" gives "list.txt".
  return file.replace_extension(".txt");
}

bool productListReplacesOtherFile(const fs::path& chosen) {
  const fs::path file = productListFile(chosen);
  std::error_code ec;
  if (!fs::exists(file, ec)) return false;
  // When the chosen file does not exist, equivalent fails and returns false, so an existing ".txt"
  // file counts as another file being replaced.
  return !fs::equivalent(file, chosen, ec);
}

std::string productListText(const std::vector<std::string>& captions) {
  // The header line counts only the captions, not itself.
  std::vector<std::string> lines{"// " + std::to_string(captions.size()) + " products on list:"};
  lines.insert(lines.end(), captions.begin(), captions.end());
  return rules::joinTextLines(lines);
}

fs::path writeProductList(const fs::path& chosen, const std::vector<std::string>& captions) {
  const fs::path file = productListFile(chosen);
  platform::writeFileDurably(file, productListText(captions), {.createFolders = true});
  return file;
}

}  // namespace kv::core
