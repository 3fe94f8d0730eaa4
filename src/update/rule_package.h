// The rule package: a ZIP archive of the rule folder's files, flat, no
// folders. Unpacking trusts nothing in it: names that could leave the
// folder, links, folders and oversized entries are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace kv::update {

inline constexpr std::size_t kMaxPackageEntries = 4096;
inline constexpr std::uint64_t kMaxUnpackedSize = 256ull << 20;

// Every regular file directly in `folder`, into a new archive `archive`.
// Throws std::runtime_error naming what could not be read or written.
void packRuleFolder(const std::filesystem::path& folder, const std::filesystem::path& archive);

// Unpacks into `folder`, which must not exist yet. Throws UpdateError:
// kUpdateUnsafeArchive for an archive that cannot be read or holds an entry
// it refuses, kUpdateInstallFailed when the files cannot be written.
void unpackRulePackage(const std::filesystem::path& archive, const std::filesystem::path& folder);

// Loads every rule file (".tvi", ".uti") and list file (".tvs") of `folder`
// as the program would. Throws UpdateError (kUpdateBadRules) naming the
// first file that does not load, or when there is no rule file at all.
void checkRuleFolder(const std::filesystem::path& folder);

}  // namespace kv::update
