/*
 * Prints the decoded lines of one file, converted from Windows-1252 to UTF-8: a name ending in
 * .tvs, in any letter case, is read as a list file, and any other as a rule file.
 */
#include <iostream>

#include "commands.h"
#include "rules/ansi_case.h"
#include "rules/include_file.h"
#include "rules/list_file.h"

namespace kvrules {

int dumpCommand(const Args& args) {
  const std::filesystem::path file = singleExistingFile(args);
  std::vector<std::string> lines;
  if (kv::rules::equalsAnsiNoCase(file.extension().string(), ".tvs"))
    kv::rules::ReadListFile(file, lines);
  else
    lines = kv::rules::readRuleFileLines(file);
  for (const std::string& line : lines) std::cout << forDisplay(line) << "\n";
  return 0;
}

}  // namespace kvrules
