// Builds a Windows installation folder from a plain description, for tests,
// benchmarks and the demo.
//
// A description is a folder holding:
//   files/        copied as they are to the root of the system drive
//   *.reg         registry contents, one file per hive (REGEDIT4, or
//                 "Windows Registry Editor Version 5.00" in UTF-16 or UTF-8)
//   image.txt     the manifest, one directive a line ("#" starts a comment):
//     hive    HOSTPATH  MOUNT  REGFILE   e.g. hive Windows\System32\config\SOFTWARE HKLM\SOFTWARE software.reg
//             The hive file is created at HOSTPATH (relative to the drive
//             root) and filled from REGFILE, whose keys are named under MOUNT
//             (HKLM\... or HKU\<SID>).
//     attrib  PATH  LETTERS             R H S A (read-only, hidden, system, archive)
//     stream  PATH  NAME  SOURCE        an alternate data stream from a file of the description
//     times   PATH  CREATED  MODIFIED   "YYYY-MM-DD HH:MM:SS" (UTC) or "-" to keep
//     folder  PATH                      an empty folder
//   Paths use "\" and are relative to the drive root; fields are separated by
//   tabs, so names may hold blanks.
#pragma once

#include <filesystem>

#include "platform/error.h"

namespace kv::platform {

class ImageError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// Builds into `output` (created; must be empty or missing). Throws
// ImageError naming the manifest line that failed.
void buildImage(const std::filesystem::path& description, const std::filesystem::path& output);

}  // namespace kv::platform
