/*
 * Formats result lines as main type name, '|', fix type name, ':' and then the quoted fields
 * joined by commas, ending in a newline.
 */
#include "scan/converter_lines.h"

#include "rules/comma_text.h"

namespace kv::scan {
namespace {

std::string line(TTarvexMainType mainType, TTarvexFixType fixType, std::initializer_list<std::string_view> fields) {
  std::string out = std::string(mainTypeLineName(mainType)) + "|" + std::string(fixTypeLineName(fixType)) + ":";
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out += ',';
    first = false;
    out += rules::quoteField(field);
  }
  return out + "\n";
}

}  // namespace

std::string registryValueLine(TTarvexMainType mainType, TTarvexFixType fixType, std::string_view tag,
                              const RegistryLocation& at, std::string_view valueName) {
  std::string text = line(mainType, fixType, {tag, "", at.rootKeyName(), at.keyPath, valueName, "1"});
  // Inserts the location's access bits before the final newline as an unquoted seventh field,
  // after the "1" field.
  text.insert(text.size() - 1, "," + std::string(at.accessBits()));
  return text;
}

std::string fileLine(TTarvexMainType mainType, std::string_view tag, std::string_view path,
                     std::string_view fileName) {
  // File lines carry the path and the file name in fields 3 and 4, with an empty value name.
  return line(mainType, ftFile, {tag, "", path, fileName, "", "1"});
}

std::string folderLine(TTarvexMainType mainType, std::string_view tag, std::string_view folder) {
  // Folder lines leave the file name and value name empty.
  return line(mainType, ftDirectory, {tag, "", folder, "", "", "1"});
}

}  // namespace kv::scan
