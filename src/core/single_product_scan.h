// A scan of one product only: every other product is excluded. The product
// is named in the program folder's "Automation.ini"; without it the default
// names no product, so everything is excluded and the scan finds nothing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kv::core {

inline constexpr const char* kNoSingleProduct = "NopeDiDopeDiesGibettNich";

// `allProductNames` without the named product (compared without regard to
// case), as the scan's list of excluded products.
std::vector<std::string> singleProductExclusions(const std::vector<std::string>& allProductNames,
                                                 const std::filesystem::path& programFolder);

}  // namespace kv::core
