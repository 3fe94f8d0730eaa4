/*
 * Builds the excluded-product list for a single-product scan by removing the product named in the
 * automation settings from the full list of product names.
 */
#include "core/single_product_scan.h"

#include "config/fixed_ini_files.h"
#include "rules/ansi_case.h"

namespace kv::core {

std::vector<std::string> singleProductExclusions(const std::vector<std::string>& allProductNames,
                                                 const std::filesystem::path& programFolder) {
  std::string product = config::readAutomationSettings(programFolder).singleProductScan;
  if (product.empty()) product = kNoSingleProduct;
  std::vector<std::string> excluded = allProductNames;
  // Every case-insensitive match is removed, so duplicates of the chosen name all leave the list.
  std::erase_if(excluded, [&](const std::string& name) { return rules::equalsAnsiNoCase(name, product); });
  return excluded;
}

}  // namespace kv::core
