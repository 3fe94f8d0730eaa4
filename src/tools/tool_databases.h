// What the program knows about browser helpers, downloaded controls and
// Winsock providers, from the rule files beside it ("Includes\CLSIDs.tvs",
// "Includes\LSP.tvs"), for the lists' classifications and the report's
// database lines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "rules/clsid_database.h"
#include "rules/lsp_database.h"

namespace kv::tools {

struct ToolDatabases {
  rules::TCLSIDList classes;
  rules::TLSPLibraryList providers;
  // One line per file that is there but could not be read; its database
  // stays empty and the lists go on without it.
  std::vector<std::string> problems;
};

ToolDatabases LoadToolDatabases(const std::filesystem::path& includes);

}  // namespace kv::tools
