// The user's exclusion files ("Excludes\*.tve" in the data folder): plain
// lines, each guarded by an MD5 digest under the product key's
// "Verification" key, so that a file changed outside the program is not
// taken in. The product key is the private hive of the same data folder, so
// the file and its digest always travel together.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace kv::rules {

enum class ExclusionFile { Bots, Single, SystemInternals, Cookies, FileExt, Links, WaitFor };
inline constexpr std::size_t kExclusionFileCount = 7;

// "Bots.tve" and so on.
std::string_view exclusionFileName(ExclusionFile file);

// The key below HKEY_CURRENT_USER that holds the digests.
std::string verificationKey();
// The value name for a file: MD5 of its name without folder, lower-case hex.
std::string verificationValueName(std::string_view fileName);

// Replaces `list` with the file's lines when the file's digest equals the
// stored one or none is stored; otherwise, and on any error, `list` stays as
// it is. Nothing is reported.
void LoadExclusionFile(std::vector<std::string>& list, const std::filesystem::path& file,
                       const platform::Registry& productKey);

// Writes `list` to the file and stores its digest (committing the product
// key's hive). A file that is there but fails its check holds entries made
// outside the program: it is kept beside it as "<name>.unverified" (or
// "<name>.unverified-N") before being replaced, and when no copy can be made
// nothing is replaced. Errors end the operation silently; when the file was
// not written the stored digest is unchanged.
void SaveExclusionFile(const std::vector<std::string>& list, const std::filesystem::path& file,
                       platform::Registry& productKey);

// The seven exclusion lists of a run, loaded at start-up and saved at exit.
class ExclusionLists {
 public:
  std::vector<std::string>& operator[](ExclusionFile file) { return lists_.at(static_cast<std::size_t>(file)); }
  const std::vector<std::string>& operator[](ExclusionFile file) const {
    return lists_.at(static_cast<std::size_t>(file));
  }

  // `excludesFolder` is the data folder's "Excludes"; each file is handled on
  // its own, so one failing does not stop the others.
  void LoadAll(const std::filesystem::path& excludesFolder, const platform::Registry& productKey);
  void SaveAll(const std::filesystem::path& excludesFolder, platform::Registry& productKey) const;

 private:
  std::array<std::vector<std::string>, kExclusionFileCount> lists_;
};

}  // namespace kv::rules
