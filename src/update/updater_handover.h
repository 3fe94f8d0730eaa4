// Starting the updater from the program: its command as an argument list
// (never a shell line, so no path or folder name is ever split or
// interpreted), and running it either on its own or waited for.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kv::update {

inline constexpr const char* kUpdaterProgram = "KVUpdate.exe";
// The unattended run waits this long, then goes on without it.
inline constexpr std::chrono::milliseconds kUpdaterWaitLimit{1000000};

struct UpdaterFlags {
  bool autoUpdate = false;
  bool autoClose = false;
  bool taskbarHide = false;
};

// The updater in the program folder with "--data=" and "/search", then
// "/autoupdate", "/autoclose" and "/taskbarhide" as the flags say.
std::vector<std::string> updaterCommand(const std::filesystem::path& programFolder,
                                        const std::filesystem::path& dataFolder, const UpdaterFlags& flags);

// Starts it in `workingFolder` and waits up to `limit` for its exit code;
// nullopt when it could not be started or still runs at the limit (it is
// left running).
std::optional<int> runAndWait(const std::vector<std::string>& command, const std::filesystem::path& workingFolder,
                              std::chrono::milliseconds limit);
// Starts it without waiting; false when it could not be started.
bool startDetached(const std::vector<std::string>& command, const std::filesystem::path& workingFolder);

}  // namespace kv::update
