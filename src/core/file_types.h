// The program's file types on the host: each extension becomes a
// shared-mime-info type, opened by the program's own desktop entry (the
// disabled start-up files by the viewer). Nothing of it goes into the target.
#pragma once

#include <filesystem>
#include <string>

namespace kv::core {

inline constexpr const char* kMimePackageFile = "tarvexkv.xml";
inline constexpr const char* kProgramDesktopFile = "tarvexkv-files.desktop";
inline constexpr const char* kViewerDesktopFile = "tarvexkv-viewer.desktop";
inline constexpr const char* kViewerProgram = "sightpane.exe";

// "application/x-tarvexkv-" and the extension without its dot, lower case.
std::string mimeTypeOf(const std::string& extension);

// Writes the MIME package below `dataHome`/mime/packages and the desktop
// entries below `dataHome`/applications, then asks the host's tools to
// refresh their caches when it has them. The viewer's entry is written only
// when the viewer is in `programFolder`. Throws
// std::filesystem::filesystem_error or platform::FileWriteError.
void registerFileTypes(const std::filesystem::path& dataHome, const std::filesystem::path& executable,
                       const std::filesystem::path& programFolder);

}  // namespace kv::core
