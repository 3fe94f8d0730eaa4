// The product lists built from the whole catalogue: the all-products list that
// the single-product scan starts from, and the merged rows of the exclusion
// page's first tab.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/include_file_list.h"

namespace kv::rules {

struct ProductEntry {
  std::string productText;  // name, "|", details ("|" appended when missing)
  std::string fileBase;     // rule file name without extension
  std::string text() const { return productText + "=" + fileBase; }
};

struct ProductLists {
  std::vector<ProductEntry> allProducts;     // sorted without regard to case, not unique
  std::vector<std::string> allProductNames;  // text before "|" of each entry, same order
};

ProductLists buildProductLists(const TIncludeFileList& catalogue);

// One row of the "all products" exclusion tab: equal product names of
// neighbouring sorted rows merged, their file names joined with ",".
struct ExclusionRow {
  std::string name;
  std::string details;
  std::string files;
  bool checked = false;
};

using IsProductExcluded = std::function<bool(std::string_view productName)>;
std::vector<ExclusionRow> buildExclusionRows(const TIncludeFileList& catalogue,
                                             const IsProductExcluded& isExcluded);

}  // namespace kv::rules
