/*
 * Keeps the results tree as a vector of nodes addressed by index, where product nodes group result
 * nodes and status items sit at top level. Show adds a node for a result, creates its product node
 * on first use (matched without regard to case) and records a duplicate key, so that Accepts
 * refuses the same fix type and full key later. Sibling lists are kept ordered by less as nodes
 * are inserted, and Sort orders them again. Check marks live in the nodes and reach the items
 * through SetChecked and SyncCheckedToItems, and each product's state is recomputed from its
 * children. The text, icon and colour queries read a node by its id.
 */
#include "scan/results_tree.h"

#include <algorithm>
#include <cstring>

#include "config/messages.h"
#include "platform/text_codec.h"
#include "scan/result_location.h"
#include "scan/scan_statistics.h"

namespace kv::scan {
namespace {

constexpr int kIconFile = 0;
constexpr int kIconDirectory = 1;
constexpr int kIconRegistry = 2;
constexpr int kIconTrackFile = 3;
constexpr int kIconTrackDirectory = 4;
constexpr int kIconTrackRegistry = 5;
constexpr int kIconNetscapeFile = 6;
constexpr int kIconNetscapeDirectory = 7;
constexpr int kIconNetscapeRegistry = 8;
constexpr int kIconUninstaller = 11;
constexpr int kIconIniFile = 12;
constexpr int kIconOperaDirectory = 13;
constexpr int kIconOperaFile = 14;
constexpr int kIconRasEntry = 16;
constexpr int kIconMozillaDirectory = 17;
constexpr int kIconMozillaFile = 18;
constexpr int kIconNetwork = 19;
constexpr int kIconDone = 20;
constexpr int kIconError = 21;
constexpr int kIconCookie = 22;
constexpr int kIconBookmarkOrCache = 23;
constexpr int kIconHistory = 24;
constexpr int kIconStatus = 25;

// The fix type number, "|" and the case-folded full key, so two items whose keys differ only in
// letter case count as duplicates.
std::string duplicateKey(const TMyScanResult& item) {
  return std::to_string(static_cast<int>(item.FFixType)) + "|" + platform::foldCase(item.FFullKey);
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The icon of a usage track's file or folder by the browser its product names.
int browserTrackIcon(const std::string& product, int netscape, int opera, int mozilla, int other) {
  // Checked in this order, so a product naming both Netscape and Mozilla gets the Netscape icon.
  if (contains(product, "Netscape")) return netscape;
  if (contains(product, "Opera")) return opera;
  if (contains(product, "Mozilla")) return mozilla;
  return other;
}

std::string entryCountText(std::size_t count) {
  return config::MessageWithNumber("EntryCount", static_cast<long long>(count));
}

}  // namespace

// Node ids are indexes into nodes_, so after Clear no earlier id is valid.
void ResultsTree::Clear() {
  nodes_.clear();
  topLevel_.clear();
  productsByName_.clear();
  shownKeys_.clear();
  shownCount_ = 0;
}

bool ResultsTree::Accepts(const TMyScanResult& item, const std::vector<std::string>& singleExclusions) const {
  // The text compared is "product: usage: path+file", folded, against each folded exclusion, and
  // an item whose duplicate key was shown already is refused as well.
  const std::string text =
      platform::foldCase(item.FProduct + ": " + item.FUsage + ": " + item.FPath + item.FFilename);
  for (const auto& excluded : singleExclusions)
    if (platform::foldCase(excluded) == text) return false;
  return !shownKeys_.contains(duplicateKey(item));
}

ResultsTree::NodeId ResultsTree::Show(TMyScanResult& item, bool fixAll) {
  ++shownCount_;
  // fixAll forces the mark before the node copies the item's check state.
  if (fixAll) item.FChecked = true;
  shownKeys_.insert(duplicateKey(item));
  const NodeId parent = item.FFixType == ftStatus ? kNoNode : productNode(item);
  Node node;
  node.parent = parent;
  // The node keeps a pointer to the item, so the item must stay at its address for as long as the
  // tree uses it.
  node.item = &item;
  node.hasCheckBox = item.checkable;
  node.check = item.FChecked ? CheckState::Checked : CheckState::Unchecked;
  const NodeId id = addNode(std::move(node));
  // The item stores its node id so that it can find its node later.
  item.node = id;
  if (parent == kNoNode) {
    insertSorted(topLevel_, id);
  } else {
    insertSorted(nodes_[parent].children, id);
    // The product's state is recomputed after each child is added.
    updateProductState(parent);
  }
  return id;
}

ResultsTree::NodeId ResultsTree::addNode(Node node) {
  nodes_.push_back(std::move(node));
  return nodes_.size() - 1;
}

ResultsTree::NodeId ResultsTree::productNode(const TMyScanResult& item) {
  const std::string key = platform::foldCase(item.FProduct);
  // "Foo" and "FOO" share one node, named after the first item seen.
  if (const auto found = productsByName_.find(key); found != productsByName_.end()) return found->second;
  Node node;
  node.name = item.FProduct;
  node.fileSet = item.FFileset;
  node.mainType = item.FMainType;
  node.hasCheckBox = true;
  // The node starts with its first item's state, and Show corrects it once the child is added.
  node.check = item.FChecked ? CheckState::Checked : CheckState::Unchecked;
  node.height = kProductNodeHeight;
  const NodeId id = addNode(std::move(node));
  productsByName_.emplace(key, id);
  insertSorted(topLevel_, id);
  if (statistics_) {
    // A statistics file that cannot be written must not keep a result from
    // being shown.
    try {
      // Called only when a product node is created, so each product is recorded once until the
      // next Clear.
      statistics_->RecordFound(item.FProduct);
    } catch (const std::exception&) {
    }
  }
  return id;
}

// Files come before folders and values before keys, so that fixing in tree
// order empties a folder or key before removing it; everything else keeps
// the order it arrived in.
bool ResultsTree::less(NodeId a, NodeId b) const {
  const Node& first = nodes_[a];
  const Node& second = nodes_[b];
  const bool firstStatusProduct = first.isProduct() && first.mainType == mtStatus;
  const bool secondStatusProduct = second.isProduct() && second.mainType == mtStatus;
  // Status product nodes sort ahead of every other node.
  if (firstStatusProduct != secondStatusProduct) return firstStatusProduct;
  // Result nodes and status items have no name of their own.
  const int byName = std::strcoll(first.name.c_str(), second.name.c_str());
  if (byName != 0) return byName < 0;
  const auto removedLater = [](const Node& node) {
    return !node.isProduct() && (node.item->FFixType == ftDirectory || node.item->FFixType == ftRegistryKey);
  };
  // Returns true only for a node not removed later placed before a directory or registry key.
  // Every other pair compares equal, so upper_bound and stable_sort keep arrival order within each
  // group.
  return !removedLater(first) && removedLater(second);
}

void ResultsTree::insertSorted(std::vector<NodeId>& siblings, NodeId id) const {
  // upper_bound puts the new node after all its equals, so it lands after the siblings that
  // arrived before it.
  siblings.insert(std::upper_bound(siblings.begin(), siblings.end(), id,
                                   [this](NodeId a, NodeId b) { return less(a, b); }),
                  id);
}

void ResultsTree::sortSiblings(std::vector<NodeId>& siblings) const {
  std::stable_sort(siblings.begin(), siblings.end(), [this](NodeId a, NodeId b) { return less(a, b); });
}

void ResultsTree::Sort() {
  sortSiblings(topLevel_);
  for (auto& node : nodes_)
    if (node.isProduct()) sortSiblings(node.children);
}

void ResultsTree::SetChecked(NodeId id, bool checked) {
  Node& node = nodes_.at(id);
  // Nodes without a check box ignore the call. For a product, all children with a check box follow
  // it, and the product's own state is set directly.
  if (!node.hasCheckBox) return;
  const CheckState state = checked ? CheckState::Checked : CheckState::Unchecked;
  node.check = state;
  if (node.isProduct()) {
    for (const NodeId child : node.children) {
      Node& result = nodes_[child];
      if (!result.hasCheckBox) continue;
      result.check = state;
      result.item->FChecked = checked;
    }
    return;
  }
  node.item->FChecked = checked;
  if (node.parent != kNoNode) updateProductState(node.parent);
}

// Neighbours in different states make the product mixed unless one of them
// is fixed already; otherwise it takes the state of the last unfixed result
// before the final one (the first result when there is none).
void ResultsTree::updateProductState(NodeId product) {
  // Trace: children Checked (fixed), Unchecked, Unchecked. The first pair differs but one is
  // fixed, the next pair agrees and the state node becomes the second child, so the product is
  // Unchecked. Checked, Unchecked with neither fixed gives Mixed.
  const std::vector<NodeId>& children = nodes_[product].children;
  if (children.empty()) return;
  const auto fixed = [this](NodeId id) { return nodes_[id].item->FStatus == srsDone; };
  // A single child leaves the loop empty, so the product takes that child's state.
  NodeId stateNode = children.front();
  for (std::size_t i = 0; i + 1 < children.size(); ++i) {
    const NodeId current = children[i];
    const NodeId next = children[i + 1];
    if (nodes_[current].check != nodes_[next].check && !fixed(current) && !fixed(next)) {
      nodes_[product].check = CheckState::Mixed;
      return;
    }
    if (!fixed(current)) stateNode = current;
  }
  nodes_[product].check = nodes_[stateNode].check;
}

bool ResultsTree::AnyChecked() const {
  // Product nodes count too, so a checked product counts even if it has no checked child.
  return std::any_of(nodes_.begin(), nodes_.end(), [](const Node& node) { return node.check == CheckState::Checked; });
}

void ResultsTree::ShowFixResults() {
  for (Node& node : nodes_) {
    // Fixed results lose their check box and are unchecked.
    if (node.isProduct() || node.item->FStatus != srsDone) continue;
    node.hasCheckBox = false;
    node.check = CheckState::Unchecked;
  }
  for (NodeId id = 0; id < nodes_.size(); ++id) {
    Node& node = nodes_[id];
    if (!node.isProduct() || node.children.empty()) continue;
    // A product whose results are all fixed loses its check box. Otherwise its state is recomputed
    // without the fixed children.
    const bool allFixed = std::all_of(node.children.begin(), node.children.end(),
                                      [this](NodeId child) { return nodes_[child].item->FStatus == srsDone; });
    if (allFixed) {
      node.hasCheckBox = false;
      node.check = CheckState::Unchecked;
    } else {
      updateProductState(id);
    }
  }
}

void ResultsTree::SyncCheckedToItems() {
  for (const auto& node : nodes_)
    if (!node.isProduct()) node.item->FChecked = node.check == CheckState::Checked;
}

std::string ResultsTree::ProblemText(NodeId id) const {
  const Node& node = nodes_.at(id);
  // The leading line break leaves the first line empty for products.
  if (node.isProduct()) return "\n" + node.name;
  const TMyScanResult& item = *node.item;
  if (item.FFixType == ftStatus) return item.FProduct + "\n" + item.FUsage;
  // An item with rule id "12" gets the prefix "(TVI $12) ".
  const std::string prefix = item.FRuleIDText.empty() ? "" : "(TVI $" + item.FRuleIDText + ") ";
  return prefix + item.FUsage + "\n" + LocationText(item);
}

std::string ResultsTree::KindText(NodeId id) const {
  const Node& node = nodes_.at(id);
  // A product shows its entry count and its file set on two lines.
  if (node.isProduct()) return entryCountText(node.children.size()) + "\n" + node.fileSet;
  return FixTypeName(node.item->FFixType);
}

std::optional<int> ResultsTree::FixTypeIcon(NodeId id) const {
  const Node& node = nodes_.at(id);
  if (node.isProduct()) return std::nullopt;
  const TMyScanResult& item = *node.item;
  const bool track = item.FMainType == mtUsageTracking;
  switch (fixTypeRow(item.FFixType).icon) {
    case FixTypeIcon::None: return std::nullopt;
    case FixTypeIcon::Registry:
      // Only registry tracks single out Netscape, with no Opera or Mozilla icons.
      return track ? (contains(item.FProduct, "Netscape") ? kIconNetscapeRegistry : kIconTrackRegistry)
                   : kIconRegistry;
    case FixTypeIcon::File:
      return track ? browserTrackIcon(item.FProduct, kIconNetscapeFile, kIconOperaFile, kIconMozillaFile, kIconTrackFile)
                   : kIconFile;
    case FixTypeIcon::PlainFile: return kIconFile;
    case FixTypeIcon::Directory:
      return track ? browserTrackIcon(item.FProduct, kIconNetscapeDirectory, kIconOperaDirectory,
                                      kIconMozillaDirectory, kIconTrackDirectory)
                   : kIconDirectory;
    case FixTypeIcon::RasEntry: return kIconRasEntry;
    case FixTypeIcon::Network: return kIconNetwork;
    case FixTypeIcon::Uninstaller: return kIconUninstaller;
    case FixTypeIcon::Cookie: return kIconCookie;
    case FixTypeIcon::History: return kIconHistory;
    case FixTypeIcon::BookmarkOrCache: return kIconBookmarkOrCache;
    case FixTypeIcon::IniFile: return kIconIniFile;
  }
  return std::nullopt;
}

std::optional<int> ResultsTree::StatusIcon(NodeId id) const {
  const Node& node = nodes_.at(id);
  if (node.isProduct()) return std::nullopt;
  switch (node.item->FStatus) {
    case srsDone: return kIconDone;
    case srsError: return kIconError;
    case srsStatus: return kIconStatus;
    default: return std::nullopt;
  }
}

bool ResultsTree::IsBold(NodeId id) const {
  const Node& node = nodes_.at(id);
  return node.isProduct() || node.item->FFixType == ftStatus;
}

NodeColour ResultsTree::Colour(NodeId id) const {
  const Node& node = nodes_.at(id);
  // Only product nodes are coloured, by their main type.
  if (!node.isProduct()) return NodeColour::Normal;
  if (node.mainType == mtTarvex) return NodeColour::Red;
  if (node.mainType == mtUsageTracking) return NodeColour::Olive;
  return NodeColour::Normal;
}

}  // namespace kv::scan
