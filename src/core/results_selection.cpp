/*
 * Keeps the check marks and exclusions of a results tree that ResultsSelection borrows by
 * reference. Its only own state is the set of excluded product nodes. Whether a node has a check
 * box is worked out again on every call, from the node's hasCheckBox flag, its item's checkable
 * flag and that set. An exclusion clears the item's flags, so later clicks, Select all and product
 * selections pass over it. Reset empties the set when the tree is emptied.
 */
#include "core/results_selection.h"

#include <algorithm>

#include "core/launch_plan.h"
#include "rules/ansi_case.h"

namespace kv::core {

using scan::kNoNode;

namespace {

// Lists compare their entries without regard to case, as the scan does.
bool addOnce(std::vector<std::string>& list, std::string entry) {
  if (std::any_of(list.begin(), list.end(), [&](const std::string& line) { return rules::equalsAnsiNoCase(line, entry); }))
    return false;
  list.push_back(std::move(entry));
  return true;
}

}  // namespace

bool ResultsSelection::HasCheckBox(NodeId id) const {
  const scan::ResultsTree::Node& node = tree_.node(id);
  if (!node.hasCheckBox) return false;
  // A result node's answer is its item's checkable flag, which uncheckForGood clears.
  if (!node.isProduct()) return node.item->checkable;
  if (excludedProducts_.contains(id)) return false;
  // A product with three results, all excluded one by one, loses its own box as well.
  return std::any_of(node.children.begin(), node.children.end(),
                     [this](NodeId child) { return HasCheckBox(child); });
}

// A product passes the state to each of its results by itself: the tree
// would also check the results excluded from further scans.
void ResultsSelection::SetChecked(NodeId id, bool checked) {
  if (!HasCheckBox(id)) return;
  const scan::ResultsTree::Node& node = tree_.node(id);
  if (!node.isProduct()) {
    tree_.SetChecked(id, checked);
    return;
  }
  // The product node itself is never marked here; only its children that still have a box are.
  for (const NodeId child : node.children)
    if (HasCheckBox(child)) tree_.SetChecked(child, checked);
}

int ResultsSelection::setAll(bool checked) {
  int changed = 0;
  for (const NodeId top : tree_.topLevel()) {
    if (!HasCheckBox(top)) continue;
    // The count is of nodes reached, not of nodes whose mark changed: a product with three
    // results, one excluded, adds 1 + 2 = 3 even if all were already checked.
    ++changed;
    for (const NodeId child : tree_.node(top).children) changed += HasCheckBox(child) ? 1 : 0;
    SetChecked(top, checked);
  }
  return changed;
}

ResultsSelection::NodeId ResultsSelection::ProductOf(NodeId id) const {
  const NodeId parent = tree_.node(id).parent;
  // This is one step up, so a result's product is its parent.
  return parent == kNoNode ? id : parent;
}

void ResultsSelection::SetProductChecked(NodeId focused, bool checked) { SetChecked(ProductOf(focused), checked); }

bool ResultsSelection::isDetection(NodeId id) const {
  const scan::ResultsTree::Node& node = tree_.node(id);
  return !node.isProduct() && node.item->FMainType != scan::mtUnknown && node.item->FFixType != scan::ftStatus;
}

void ResultsSelection::uncheckForGood(NodeId result) {
  // The tree mark, the item's checkable flag and FChecked are all cleared, so HasCheckBox is false
  // for this node from now on.
  tree_.SetChecked(result, false);
  scan::TMyScanResult& item = *tree_.node(result).item;
  item.checkable = false;
  item.FChecked = false;
}

void ResultsSelection::ExcludeDetections(const std::vector<NodeId>& nodes, std::vector<std::string>& singles) {
  for (const NodeId id : nodes) {
    // Products, unknown items and status lines are skipped.
    if (!isDetection(id)) continue;
    const scan::TMyScanResult& item = *tree_.node(id).item;
    // Kept exactly as the scan compares it: a registry result's text ends in
    // ": ", which trimming would lose.
    addOnce(singles, item.FProduct + ": " + item.FUsage + ": " + item.FPath + item.FFilename);
    uncheckForGood(id);
  }
  // The sort runs even when nothing was added. A stable sort keeps entries that differ only in
  // case in their earlier order.
  std::stable_sort(singles.begin(), singles.end(),
                   [](const std::string& a, const std::string& b) { return rules::lessAnsiNoCase(a, b); });
}

void ResultsSelection::ExcludeProducts(const std::vector<NodeId>& nodes, std::vector<std::string>& products) {
  for (const NodeId id : nodes) {
    const NodeId product = ProductOf(id);
    // A top-level node that is not a product is its own ProductOf and is skipped here.
    if (!tree_.node(product).isProduct()) continue;
    addOnce(products, tree_.node(product).name);
    // Every child loses its box, whatever its kind. The set entry below then makes the product's
    // own box go as well.
    for (const NodeId child : tree_.node(product).children) uncheckForGood(child);
    excludedProducts_.insert(product);
  }
}

ResultsMenuState resultsMenuState(const scan::ResultsTree& tree, std::optional<scan::ResultsTree::NodeId> focused,
                                  const config::SettingsTree& settings) {
  ResultsMenuState state;
  if (!focused) return state;
  const scan::ResultsTree::Node& node = tree.node(*focused);
  if (node.isProduct()) {
    state.selectProduct = true;
    state.excludeProduct = true;
    return state;
  }
  const scan::TMyScanResult& item = *node.item;
  if (item.FMainType == scan::mtUnknown || item.FFixType == scan::ftStatus) return state;
  state.selectProduct = true;
  // An already excluded detection can no longer be excluded again, neither by itself nor by its
  // product.
  state.excludeProduct = item.checkable;
  state.excludeDetection = item.checkable;
  // helperSetting gives a setting only for kinds that have a location. Both the jump and the
  // helper depend on it, and the helper also needs that setting to be on (default off).
  if (const char* setting = helperSetting(item.FFixType)) {
    state.jumpToLocation = true;
    state.openWithHelper = settings.ReadSetting(setting, false);
  }
  return state;
}

}  // namespace kv::core
