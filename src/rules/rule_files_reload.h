// Rebuilding everything that comes from the rule files, as one step: the
// catalogue, the file-set list with its saved marks and durations, and the
// product lists. The main window runs it at start and whenever the rule files
// are replaced; the exclusion page's tabs are built from the result.
#pragma once

#include <filesystem>
#include <string>

#include "rules/file_set_list.h"
#include "rules/include_file_list.h"
#include "rules/product_lists.h"

namespace kv::rules {

struct RuleFilesSources {
  std::filesystem::path programFolder;
  std::filesystem::path dataFolder;
  // In the pre-installation environment the program folder may be read-only
  // media: the rule files are copied to the data folder and read from there.
  bool preinstallation = false;
  // The updater could not write the program folder and installed the rule
  // files into the data folder's "Includes": those are read, as they are.
  bool updatedInDataFolder = false;
  std::string languageName = "English";
  FileSetState saved;  // marks and durations from "Configuration.ini"
  TIncludeFileList::Progress progress;
};

struct RuleFiles {
  TIncludeFileManager catalogue;
  FileSetList fileSets;
  ProductLists products;

  void reload(const RuleFilesSources& sources);
};

// Copies each file of `from` into `to` (created when missing) when the copy
// is missing or older. Failures of single files are passed over.
void copyNewerFiles(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kv::rules
