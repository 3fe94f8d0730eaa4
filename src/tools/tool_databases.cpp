/*
 * Loads the two rule files from the Includes folder into one ToolDatabases. An exception from
 * either load becomes a problem line, so the other file still loads.
 */
#include "tools/tool_databases.h"

#include <exception>

#include "rules/list_file.h"

namespace kv::tools {
namespace {

template <typename Database>
void load(const std::filesystem::path& file, Database& database, std::vector<std::string>& problems) {
  try {
    std::vector<std::string> lines;
    // A file that ReadListFile reports as not read leaves its database empty and adds no problem
    // line.
    if (rules::ReadListFile(file, lines)) database.Load(lines);
  } catch (const std::exception& e) {
    problems.push_back(file.string() + " was not read: " + e.what());
  }
}

}  // namespace

ToolDatabases LoadToolDatabases(const std::filesystem::path& includes) {
  ToolDatabases databases;
  load(includes / "CLSIDs.tvs", databases.classes, databases.problems);
  load(includes / "LSP.tvs", databases.providers, databases.problems);
  return databases;
}

}  // namespace kv::tools
