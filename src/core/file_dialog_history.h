// The kinds of files whose names the target user's open and save dialogs
// remember: the file-extension exclusion page offers each to be kept.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

namespace kv::core {

inline constexpr const char* kOpenSaveMruKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU";

// The subkey names of the current user's OpenSaveMRU; empty when it is missing.
std::vector<std::string> fileDialogHistoryKinds(const platform::Registry& registry);

}  // namespace kv::core
