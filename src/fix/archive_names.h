// Names of backup archives: one archive per backup, named after its product.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kv::fix {

// The product name's ASCII letters + ".zip" ("Foo Bar 2.0" gives
// "FooBar.zip", a name without letters ".zip").
std::string ArchiveFileName(std::string_view product);

// The first name of ArchiveFileName, stem + 1 + ".zip", stem + 2 + ".zip",
// ... that no file of `folder` has, compared without regard to case.
std::filesystem::path FirstFreeArchive(const std::filesystem::path& folder, std::string_view product);

}  // namespace kv::fix
