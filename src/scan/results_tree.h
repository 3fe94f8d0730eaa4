// What the results tree shows: status items at the top, every other item
// under the node of its product, with check marks, texts, icons and order.
// Plain data, so the window, the headless run and the tests share it; the
// items themselves stay in the scan's results list.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "scan/scan_result.h"

namespace kv::scan {

class ScanStatistics;

enum class CheckState { Unchecked, Checked, Mixed };
enum class NodeColour { Normal, Red, Olive };

inline constexpr int kProductNodeHeight = 42;
inline constexpr int kResultNodeHeight = 34;
// Olive as an RGB value.
inline constexpr unsigned kOliveRgb = 0x808000;

class ResultsTree {
 public:
  using NodeId = std::size_t;

  struct Node {
    NodeId parent = kNoNode;  // kNoNode at the top level
    std::vector<NodeId> children;
    TMyScanResult* item = nullptr;  // nullptr for a product node
    // Product nodes only.
    std::string name;
    std::string fileSet;
    TTarvexMainType mainType = mtUnknown;
    bool hasCheckBox = false;
    CheckState check = CheckState::Unchecked;
    int height = kResultNodeHeight;

    bool isProduct() const { return item == nullptr; }
  };

  // `statistics` records every product node created; may be null.
  explicit ResultsTree(const ScanStatistics* statistics = nullptr) : statistics_(statistics) {}

  // Forgets every node (a new scan starts).
  void Clear();

  // Rejects an item whose "Product: Usage: PathFilename" is in the
  // single-detection exclusions (ignoring case), and an item whose FullKey
  // (ignoring case) and fix type equal those of an item already shown.
  bool Accepts(const TMyScanResult& item, const std::vector<std::string>& singleExclusions) const;
  // Shows an accepted item: checked in the run mode FixAll; status items at
  // the top level, the others under their product's node (created when
  // missing, and recorded as found in the statistics). Returns its node.
  NodeId Show(TMyScanResult& item, bool fixAll);

  // A click on a check box: a product node passes its state to its results;
  // a result node sets its item's Checked and updates its product node.
  void SetChecked(NodeId node, bool checked);
  // At least one node is checked: the fix action is enabled.
  bool AnyChecked() const;
  // Before fixing: every shown item's Checked from its node.
  void SyncCheckedToItems();
  // After a fix: a fixed item's node loses its check box and is unchecked; a
  // product whose results are all fixed loses its check box too, the others
  // take their state from their results (a failed result stays checked).
  void ShowFixResults();
  // Sorts the whole tree again (at the end of a scan).
  void Sort();

  const Node& node(NodeId id) const { return nodes_.at(id); }
  const std::vector<NodeId>& topLevel() const { return topLevel_; }
  // Items shown since the last Clear.
  int ShownCount() const { return shownCount_; }

  // Column "Problem" and column "Kind"; two lines are joined by "\n".
  std::string ProblemText(NodeId node) const;
  std::string KindText(NodeId node) const;
  // The fix-type icon of the third column and the status icon of the
  // first, as image-list numbers; nullopt for none.
  std::optional<int> FixTypeIcon(NodeId node) const;
  std::optional<int> StatusIcon(NodeId node) const;
  bool IsBold(NodeId node) const;
  NodeColour Colour(NodeId node) const;

 private:
  NodeId addNode(Node node);
  NodeId productNode(const TMyScanResult& item);
  void insertSorted(std::vector<NodeId>& siblings, NodeId id) const;
  bool less(NodeId a, NodeId b) const;
  void sortSiblings(std::vector<NodeId>& siblings) const;
  void updateProductState(NodeId product);

  const ScanStatistics* statistics_;
  std::vector<Node> nodes_;
  std::vector<NodeId> topLevel_;
  std::unordered_map<std::string, NodeId> productsByName_;  // folded name
  std::unordered_set<std::string> shownKeys_;               // fix type + folded FullKey
  int shownCount_ = 0;
};

}  // namespace kv::scan
