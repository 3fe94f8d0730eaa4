/*
 * Reloads the rule-file catalogue from an Includes folder chosen between the program and data
 * folders. The file sets and product lists are then rebuilt from the catalogue's list, and the
 * saved state is restored onto the rebuilt file sets, so the catalogue must load first.
 */
#include "rules/rule_files_reload.h"

#include <system_error>

namespace kv::rules {
namespace {

constexpr const char* kIncludesFolder = "Includes";

}  // namespace

void RuleFiles::reload(const RuleFilesSources& sources) {
  std::filesystem::path includes = sources.programFolder / kIncludesFolder;
  if (sources.updatedInDataFolder) {
    includes = sources.dataFolder / kIncludesFolder;
  } else if (sources.preinstallation) {
    const auto copies = sources.dataFolder / kIncludesFolder;
    copyNewerFiles(includes, copies);
    includes = copies;
  }
  catalogue.List().SetProgress(sources.progress);
  catalogue.Load(includes);
  fileSets.rebuild(catalogue.List(), sources.languageName);
  fileSets.restoreState(sources.saved);
  products = buildProductLists(catalogue.List());
}

// Errors for each file go to error codes, so a file that cannot be checked or copied is left and
// the loop goes on.
void copyNewerFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::create_directories(to, ec);
  for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
    std::error_code fileError;
    if (!entry.is_regular_file(fileError)) continue;
    const auto target = to / entry.path().filename();
    // A target whose time is at least the source's is kept; a missing target is copied.
    const bool current =
        std::filesystem::exists(target, fileError) &&
        std::filesystem::last_write_time(target, fileError) >= entry.last_write_time(fileError);
    if (!current)
      std::filesystem::copy_file(entry.path(), target, std::filesystem::copy_options::overwrite_existing,
                                 fileError);
  }
}

}  // namespace kv::rules
