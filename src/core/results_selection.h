// What the results page does with the check marks of the results tree and
// with the exclusions made from it. A result excluded from further scans
// loses its check box, and so does its product when the whole product is
// excluded; clicks, "Select all" and the product selections reach only
// nodes that still have one.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "config/settings_tree.h"
#include "scan/results_tree.h"

namespace kv::core {

class ResultsSelection {
 public:
  using NodeId = scan::ResultsTree::NodeId;

  explicit ResultsSelection(scan::ResultsTree& tree) : tree_(tree) {}

  // The tree was emptied: no product has lost its check box.
  void Reset() { excludedProducts_.clear(); }

  // A result node has one while its item may be checked; a product node
  // while it was not excluded and one of its results has one.
  bool HasCheckBox(NodeId node) const;
  // A click on the node's check box; nothing for a node without one.
  void SetChecked(NodeId node, bool checked);
  // "Select all" / "Deselect all" over every node with a check box. Returns
  // how many nodes were so changed.
  int SelectAll() { return setAll(true); }
  void DeselectAll() { setAll(false); }

  // The node's product node; a node at the top level is its own.
  NodeId ProductOf(NodeId node) const;
  // "Select this product" / "Deselect this product" for the focused node.
  void SetProductChecked(NodeId focused, bool checked);

  // "Exclude this detection": for each result of `nodes`, its text
  // "Product: Usage: PathFilename" joins `singles` (once, the list sorted
  // afterwards) and the result can no longer be checked.
  void ExcludeDetections(const std::vector<NodeId>& nodes, std::vector<std::string>& singles);
  // "Exclude this product": the products of `nodes` join `products` (once)
  // and neither they nor their results can be checked any more.
  void ExcludeProducts(const std::vector<NodeId>& nodes, std::vector<std::string>& products);

 private:
  int setAll(bool checked);
  void uncheckForGood(NodeId result);
  // A result of a product: not a status line or an unknown item.
  bool isDetection(NodeId node) const;

  scan::ResultsTree& tree_;
  std::unordered_set<NodeId> excludedProducts_;
};

// Which of the context menu's actions apply to the focused node.
struct ResultsMenuState {
  bool selectProduct = false;  // also "Select only" and "Deselect this product"
  bool excludeProduct = false;
  bool excludeDetection = false;
  bool jumpToLocation = false;
  bool openWithHelper = false;
};

// Product nodes and detections offer the product's actions; a detection may
// be excluded while it can still be checked; a registry, file or folder
// result can be jumped to, and opened with the user's own program when its
// kind's setting is on. Status lines offer nothing.
ResultsMenuState resultsMenuState(const scan::ResultsTree& tree, std::optional<scan::ResultsTree::NodeId> focused,
                                  const config::SettingsTree& settings);

}  // namespace kv::core
