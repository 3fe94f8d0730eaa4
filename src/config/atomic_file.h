// Replacing a file in one step: the new content goes to a temporary file
// beside it, reaches the disk, and is renamed over the old one, so a crash or
// a full disk never leaves a half-written settings or list file behind.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace kv::config {

// What failed and on which file.
class FileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Creates the parent folder when missing. Throws FileWriteError; the old
// file is untouched then.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace kv::config
