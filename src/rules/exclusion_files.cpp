#include "rules/exclusion_files.h"

#include <optional>
#include <system_error>

#include "platform/durable_file.h"
#include "platform/private_registry.h"
#include "rules/md5_text.h"
#include "rules/rule_file_container.h"
#include "rules/text_lines.h"

namespace kv::rules {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, kExclusionFileCount> kExclusionFileNames = {
    "Bots.tve", "Single.tve", "SystemInternals.tve", "Cookies.tve", "FileExt.tve", "Links.tve", "WaitFor.tve",
};

// Copies of rejected files beyond this many are not made (and the file is
// then left alone), so a file edited outside on every run cannot fill the
// folder.
constexpr int kMaxKeptCopies = 100;

// The stored digest; a missing value or one of another type reads as empty.
std::string storedDigest(const platform::Registry& productKey, const fs::path& file) {
  const auto value = productKey.value(platform::RegRoot::CurrentUser, verificationKey(),
                                      verificationValueName(file.filename().string()));
  if (!value || (value->type != platform::REG_SZ_T && value->type != platform::REG_EXPAND_SZ_T)) return {};
  return platform::regDataAsString(value->data);
}

// A name beside `file` not yet taken, for a copy of a file that failed its check.
std::optional<fs::path> freeCopyName(const fs::path& file) {
  for (int n = 1; n <= kMaxKeptCopies; ++n) {
    fs::path candidate = file;
    candidate += n == 1 ? ".unverified" : ".unverified-" + std::to_string(n);
    std::error_code ec;
    if (!fs::exists(candidate, ec) && !ec) return candidate;
  }
  return std::nullopt;
}

// False when the file is there but its bytes do not agree with a stored
// digest (or cannot be read to tell), and no copy of it could be kept.
bool keepCopyIfUnverified(const fs::path& file, const std::string& stored) {
  std::error_code ec;
  if (!fs::exists(file, ec) || stored.empty()) return !ec;
  const auto bytes = readRuleFileBytes(file);
  if (bytes && md5UpperHex(*bytes) == stored) return true;
  const auto copy = freeCopyName(file);
  return copy && fs::copy_file(file, *copy, fs::copy_options::none, ec) && !ec;
}

}  // namespace

std::string_view exclusionFileName(ExclusionFile file) {
  return kExclusionFileNames.at(static_cast<std::size_t>(file));
}

std::string verificationKey() { return std::string(platform::kProductKey) + "\\Verification"; }

std::string verificationValueName(std::string_view fileName) { return md5LowerHex(fileName); }

void LoadExclusionFile(std::vector<std::string>& list, const fs::path& file, const platform::Registry& productKey) {
  try {
    const std::string stored = storedDigest(productKey, file);
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    const auto bytes = readRuleFileBytes(file);
    if (!bytes) return;
    if (stored.empty() || md5UpperHex(*bytes) == stored) list = splitTextLines(*bytes);
  } catch (const std::exception&) {
    // An exclusion file that cannot be read counts as absent.
  }
}

void SaveExclusionFile(const std::vector<std::string>& list, const fs::path& file, platform::Registry& productKey) {
  try {
    if (!keepCopyIfUnverified(file, storedDigest(productKey, file))) return;
    const std::string bytes = joinTextLines(list);
    platform::writeFileDurably(file, bytes, {.createFolders = true});
    productKey.createKey(platform::RegRoot::CurrentUser, verificationKey());
    productKey.setValue(platform::RegRoot::CurrentUser, verificationKey(),
                        {verificationValueName(file.filename().string()), platform::REG_SZ_T,
                         platform::regStringData(md5UpperHex(bytes))});
    productKey.flush();
  } catch (const std::exception&) {
    // Saving at exit goes on with the next file whatever fails here.
  }
}

void ExclusionLists::LoadAll(const fs::path& excludesFolder, const platform::Registry& productKey) {
  for (std::size_t i = 0; i < kExclusionFileCount; ++i) {
    LoadExclusionFile(lists_[i], excludesFolder / kExclusionFileNames[i], productKey);
  }
}

void ExclusionLists::SaveAll(const fs::path& excludesFolder, platform::Registry& productKey) const {
  for (std::size_t i = 0; i < kExclusionFileCount; ++i) {
    SaveExclusionFile(lists_[i], excludesFolder / kExclusionFileNames[i], productKey);
  }
}

}  // namespace kv::rules
