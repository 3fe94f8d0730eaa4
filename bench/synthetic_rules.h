// A plain rule file of registry rules over the synthetic installation: mostly
// misses (absent keys, absent values, patterns that match nothing), some
// hits on keys and values that exist, in products of about 20 rules.
#pragma once

#include <cstddef>
#include <filesystem>

#include "synthetic_installation.h"

namespace kv::bench {

struct RuleFileCounts {
  std::size_t products = 0;
  std::size_t rules = 0;
};

// Writes products until at least `minRules` rules stand in `file`. The same
// arguments always give the same file.
RuleFileCounts writeRegistryRules(const std::filesystem::path& file, const InstallationShape& shape,
                                  std::size_t minRules);

}  // namespace kv::bench
