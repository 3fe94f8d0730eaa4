// Windows installations built from their descriptions (see
// platform/image_builder.h) once, and handed to each test as a private copy it
// may change.
//
// Building the hives is what makes these fixtures slow, and ctest runs every
// test case in a process of its own; so the built trees are kept in the build
// folder, one per description, named by a digest of all that decides the tree:
// the files of the description and the stamp of the builder program. A tree is
// built into a temporary folder and renamed into place; of test programs that
// build the same tree at once, the last ones take the first one's tree.
#pragma once

#include <filesystem>
#include <string_view>

namespace kv::test {

// The description tests/data/images/<name>.
std::filesystem::path imageDescription(std::string_view name);

// Copies the installation built from `description` to `drive` (a missing or
// empty folder), with the modes, times, attributes and streams the builder
// gave its files. Throws std::runtime_error naming what failed.
void copyBuiltInstallation(const std::filesystem::path& description, const std::filesystem::path& drive);

}  // namespace kv::test
