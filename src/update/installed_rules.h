// Where the installed rules live and what was installed: the rule folder
// "Includes" and "Updates/downloaded.ini" (one section per package with its
// "ReleaseDate"), below the program folder, or below the data folder when
// the program folder cannot be written. Once the data folder holds
// "Updates/downloaded.ini", it is the place for both the updater and the
// program.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kv::update {

inline constexpr const char* kRulesFolder = "Includes";
inline constexpr const char* kUpdatesFolder = "Updates";
inline constexpr const char* kDownloadedFile = "downloaded.ini";

// The folder that holds "Includes" and "Updates" for the program to read.
std::filesystem::path installedRulesRoot(const std::filesystem::path& programFolder,
                                         const std::filesystem::path& dataFolder);
// The same for the updater to write: the data folder also when the program
// folder's rule folder cannot be written.
std::filesystem::path rulesInstallRoot(const std::filesystem::path& programFolder,
                                       const std::filesystem::path& dataFolder);

// The "ReleaseDate" of `package` in the root's "Updates/downloaded.ini";
// empty when the file, the section or a well-formed date is missing.
std::string installedReleaseDate(const std::filesystem::path& root, std::string_view package);
// Records it, written through a temporary file and a rename. Throws
// platform::FileWriteError.
void recordInstalledPackage(const std::filesystem::path& root, std::string_view package, std::string_view releaseDate);

}  // namespace kv::update
