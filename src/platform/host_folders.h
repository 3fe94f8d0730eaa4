// The host's folders of this program: where it is installed and where it keeps
// its data. (Portable and configured data folders are chosen at start-up on
// top of these defaults.)
#pragma once

#include <filesystem>

namespace kv::platform {

// The folder of the running executable.
std::filesystem::path programFolder();
// $XDG_DATA_HOME/Tarvex - Kolvane (or ~/.local/share/...); for root without
// a home, /var/lib/Tarvex - Kolvane.
std::filesystem::path defaultDataFolder();
// The user's XDG base folders: $XDG_CONFIG_HOME or ~/.config, and
// $XDG_DATA_HOME or ~/.local/share.
std::filesystem::path xdgConfigHome();
std::filesystem::path xdgDataHome();
// A fresh folder below `dataFolder` for the copies of the hives this run
// writes: "Hive copies/<date-time>".
std::filesystem::path hiveCopiesFolder(const std::filesystem::path& dataFolder);

}  // namespace kv::platform
