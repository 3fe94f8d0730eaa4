/*
 * Flattens the catalogue's products into sorted lists. Each product is paired with the base name
 * of the rule file that lists it, and the pairs are sorted by "product=file" without regard to
 * case. buildProductLists keeps every pairing, while buildExclusionRows merges neighbouring
 * pairings that share a product name into one row.
 */
#include "rules/product_lists.h"

#include <algorithm>

#include "rules/ansi_case.h"
#include "rules/include_file.h"

namespace kv::rules {
namespace {

void sortByText(std::vector<ProductEntry>& entries) {
  // A stable sort, so pairings that compare equal keep their catalogue order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return lessAnsiNoCase(a.text(), b.text()); });
}

std::string detailsOf(const std::string& productText) {
  const std::size_t bar = productText.find('|');
  return bar == std::string::npos ? std::string() : productText.substr(bar + 1);
}

}  // namespace

ProductLists buildProductLists(const TIncludeFileList& catalogue) {
  ProductLists lists;
  for (const auto& item : catalogue.Items())
    for (const auto& product : item.Products) {
      const bool hasDetails = product.find('|') != std::string::npos;
      // Appending "|" gives every entry a details part, even if it is empty.
      lists.allProducts.push_back({hasDetails ? product : product + "|", item.BaseName()});
    }
  sortByText(lists.allProducts);
  for (const auto& entry : lists.allProducts)
    lists.allProductNames.push_back(productNameOf(entry.productText));
  return lists;
}

std::vector<ExclusionRow> buildExclusionRows(const TIncludeFileList& catalogue,
                                             const IsProductExcluded& isExcluded) {
  std::vector<ProductEntry> entries;
  for (const auto& item : catalogue.Items())
    for (const auto& product : item.Products) entries.push_back({product, item.BaseName()});
  sortByText(entries);
  std::vector<ExclusionRow> rows;
  for (const auto& entry : entries) {
    const std::string name = productNameOf(entry.productText);
    // Only neighbours merge. The row keeps the first entry's name, details and checked state and
    // gains each later file; for example, Foo|x=a and foo|y=b become one row Foo, x, a,b.
    if (!rows.empty() && equalsAnsiNoCase(rows.back().name, name)) {
      rows.back().files += "," + entry.fileBase;
      continue;
    }
    // An empty isExcluded function leaves every row unchecked.
    rows.push_back({name, detailsOf(entry.productText), entry.fileBase, isExcluded && isExcluded(name)});
  }
  return rows;
}

}  // namespace kv::rules
