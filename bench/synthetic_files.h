// A synthetic Windows installation for the file-rule benchmark: small hives,
// a wide folder tree of small files, a few large files for MD5 conditions,
// and a rule file of File and Directory rules over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::bench {

struct FileTreeShape {
  int vendors = 100;          // "C:\Program Files\Vendor000" ...
  int appsPerVendor = 10;     // "...\App00" ...
  int filesPerApp = 100;      // "...\file0000.dll" ...
  int systemFiles = 2000;     // "C:\Windows\System32\sys00000.dll" ...
  int largeFiles = 64;        // "C:\Data\Large\large00.bin" ...
  std::uint64_t largeFileBytes = 16ull << 20;
};

struct WrittenTree {
  std::size_t files = 0;
  std::size_t folders = 0;
  std::vector<std::filesystem::path> largeFiles;  // host paths
  std::vector<std::string> largeFileMd5;          // upper-case hex, in the same order
  std::uint64_t largeBytes = 0;
};

// Writes the installation below `systemDrive` (its hives through the
// project's image builder, from a description written into `work`).
WrittenTree writeFileInstallation(const std::filesystem::path& work, const std::filesystem::path& systemDrive,
                                  const FileTreeShape& shape);

struct FileRuleCounts {
  std::size_t rules = 0;
  std::size_t products = 0;
};

// At least `minRules` File and Directory rules (exact names, wildcard names
// and folders, size entries, regular expressions, "filename=" conditions;
// about half the named files exist), in products of about 20.
FileRuleCounts writeFileRules(const std::filesystem::path& ruleFile, const FileTreeShape& shape,
                              std::size_t minRules);
// One File rule per large file with an "md5=" condition, every other one
// with a digest that does not match.
FileRuleCounts writeMd5Rules(const std::filesystem::path& ruleFile, const WrittenTree& tree);

}  // namespace kv::bench
