/*
 * Presents the session's ResultsTree to Qt views as a two-level model: products at the top and
 * their results under them. The model does not copy nodes. It keeps node ids in top_ and
 * children_, the row of each shown node in rows_, and reads every text, icon, font and check state
 * from the tree and the selection when a view asks. reload rebuilds the mirror from the tree,
 * nodeShown grows it one node at a time during a scan, and clear empties it. Each index carries
 * its node id as its internal id, which is how nodeAt, parent and data find the node again.
 */
#include "ui/results_model.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QSize>
#include <QStyle>
#include <algorithm>
#include <array>

namespace kv::ui {

using scan::kNoNode;

namespace {

// The pictures of the tree's image numbers, from the style's own icons.
constexpr std::array<QStyle::StandardPixmap, 26> kImages{
    QStyle::SP_FileIcon,           QStyle::SP_DirIcon,        QStyle::SP_ComputerIcon,
    QStyle::SP_FileIcon,           QStyle::SP_DirIcon,        QStyle::SP_ComputerIcon,
    QStyle::SP_FileIcon,           QStyle::SP_DirIcon,        QStyle::SP_ComputerIcon,
    QStyle::SP_FileIcon,           QStyle::SP_FileIcon,       QStyle::SP_TrashIcon,
    QStyle::SP_FileDialogDetailedView, QStyle::SP_DirIcon,    QStyle::SP_FileIcon,
    QStyle::SP_FileIcon,           QStyle::SP_DriveNetIcon,   QStyle::SP_DirIcon,
    QStyle::SP_FileIcon,           QStyle::SP_DriveNetIcon,   QStyle::SP_DialogApplyButton,
    QStyle::SP_MessageBoxCritical, QStyle::SP_FileDialogInfoView, QStyle::SP_FileDialogContentsView,
    QStyle::SP_BrowserReload,      QStyle::SP_MessageBoxInformation,
};

// Maps the tree's image number to a style icon. A missing number, a negative one or one past the
// end of kImages gives no icon.
QVariant image(std::optional<int> number) {
  if (!number || *number < 0 || static_cast<std::size_t>(*number) >= kImages.size()) return {};
  return QApplication::style()->standardIcon(kImages[static_cast<std::size_t>(*number)]);
}

// Colours other than Red and Olive give no foreground, so the view uses its default text colour.
QVariant colour(scan::NodeColour colour) {
  switch (colour) {
    case scan::NodeColour::Red: return QColor(Qt::red);
    case scan::NodeColour::Olive: return QColor::fromRgb(scan::kOliveRgb);
    default: return {};
  }
}

// Any scan state other than Checked or Mixed shows as unchecked.
Qt::CheckState qtState(scan::CheckState state) {
  switch (state) {
    case scan::CheckState::Checked: return Qt::Checked;
    case scan::CheckState::Mixed: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
  }
}

}  // namespace

// Fills the rows from the tree as it stands when the model is made.
TResultsModel::TResultsModel(scan::ResultsTree& tree, core::ResultsSelection& selection, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), selection_(selection) {
  reload();
}

// Only the mirror is emptied; the tree is left as it is.
void TResultsModel::clear() {
  beginResetModel();
  top_.clear();
  children_.clear();
  rows_.clear();
  endResetModel();
}

// Rebuilds the whole mirror inside one model reset, so views drop every index they held.
void TResultsModel::reload() {
  beginResetModel();
  top_.clear();
  children_.clear();
  rows_.clear();
  // Grows rows_ and children_ to reach the node's id and records its row among its siblings. Ids
  // that are never mirrored keep row -1.
  const auto mirror = [this](NodeId id, int row) {
    if (rows_.size() <= id) {
      rows_.resize(id + 1, -1);
      children_.resize(id + 1);
    }
    rows_[id] = row;
  };
  top_ = tree_.topLevel();
  for (std::size_t row = 0; row < top_.size(); ++row) {
    const NodeId top = top_[row];
    mirror(top, static_cast<int>(row));
    const std::vector<NodeId>& children = tree_.node(top).children;
    // Only two levels are mirrored: the top nodes and their direct children. The children's own
    // children are not read.
    for (std::size_t child = 0; child < children.size(); ++child) mirror(children[child], static_cast<int>(child));
    // children_ is indexed by the parent's node id, so children_[top] holds that product's rows in
    // the tree's order.
    children_[top] = children;
  }
  endResetModel();
}

// Top-level rows for kNoNode, otherwise the parent's children. `at` throws std::out_of_range for
// an id past children_, so callers pass only parents already reached by the mirror.
std::vector<TResultsModel::NodeId>& TResultsModel::rowsUnder(NodeId parent) {
  return parent == kNoNode ? top_ : children_.at(parent);
}

const std::vector<TResultsModel::NodeId>& TResultsModel::rowsUnder(NodeId parent) const {
  return parent == kNoNode ? top_ : children_.at(parent);
}

// Resets rows_ for every node from `from` to the end, after an insertion has moved them one row
// down.
void TResultsModel::renumber(const std::vector<NodeId>& rows, std::size_t from) {
  for (std::size_t row = from; row < rows.size(); ++row) rows_[rows[row]] = static_cast<int>(row);
}

// Inserted at the place the tree gave the node among its siblings.
void TResultsModel::insertShown(NodeId id) {
  // Grows both vectors to reach the new id, as the mirror lambda in reload does.
  if (rows_.size() <= id) {
    rows_.resize(id + 1, -1);
    children_.resize(id + 1);
  }
  const NodeId parent = tree_.node(id).parent;
  const std::vector<NodeId>& siblings = parent == kNoNode ? tree_.topLevel() : tree_.node(parent).children;
  std::vector<NodeId>& rows = rowsUnder(parent);
  // The row is the node's place among the tree's siblings, capped at the mirrored count. Take tree
  // siblings [5, 9, 12] with rows [5, 12] mirrored: node 9 has place 1 and goes in at row 1, then
  // renumber sets rows_[9] = 1 and rows_[12] = 2.
  const auto place = std::find(siblings.begin(), siblings.end(), id) - siblings.begin();
  const int row = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(place), rows.size()));
  // beginInsertRows has to come before the vector changes, and endInsertRows after, so that views
  // see a consistent model on both sides.
  beginInsertRows(parent == kNoNode ? QModelIndex() : indexOf(parent), row, row);
  rows.insert(rows.begin() + row, id);
  renumber(rows, static_cast<std::size_t>(row));
  endInsertRows();
}

void TResultsModel::nodeShown(NodeId id) {
  const NodeId parent = tree_.node(id).parent;
  // The product row is inserted first, so indexOf(parent) is valid as the parent of the child's
  // insertion.
  if (parent != kNoNode && !mirrored(parent)) insertShown(parent);
  insertShown(id);
  // The product's entry count and check mark follow its new result.
  if (parent != kNoNode) emit dataChanged(indexOf(parent, ColumnProblem), indexOf(parent, ColumnIcon));
}

// One dataChanged over all columns of rows 0 to count-1 under the parent. Nothing is emitted when
// there are no rows.
void TResultsModel::changedRows(const QModelIndex& parent, int count) {
  if (count > 0) emit dataChanged(index(0, ColumnProblem, parent), index(count - 1, ColumnIcon, parent));
}

// Covers every mirrored row of both levels, because one check mark can change those of its product
// and its siblings.
void TResultsModel::refresh() {
  changedRows({}, static_cast<int>(top_.size()));
  for (const NodeId top : top_) changedRows(indexOf(top), static_cast<int>(children_[top].size()));
}

TResultsModel::NodeId TResultsModel::nodeAt(const QModelIndex& index) const {
  // The internal id is the node id stored by createIndex.
  return index.isValid() ? static_cast<NodeId>(index.internalId()) : kNoNode;
}

QModelIndex TResultsModel::indexOf(NodeId node, int column) const {
  // Nodes not shown yet have no index.
  if (!mirrored(node)) return {};
  return createIndex(rows_[node], column, static_cast<quintptr>(node));
}

QModelIndex TResultsModel::index(int row, int column, const QModelIndex& parent) const {
  // Only column 0 has children, the usual rule for Qt tree models. Out-of-range rows and columns
  // give an invalid index.
  if (row < 0 || column < 0 || column >= ColumnCount || parent.column() > 0) return {};
  const std::vector<NodeId>& rows = rowsUnder(nodeAt(parent));
  if (static_cast<std::size_t>(row) >= rows.size()) return {};
  return createIndex(row, column, static_cast<quintptr>(rows[static_cast<std::size_t>(row)]));
}

QModelIndex TResultsModel::parent(const QModelIndex& child) const {
  const NodeId node = nodeAt(child);
  if (node == kNoNode) return {};
  // Rebuilt from the node's parent in the tree, at that parent's mirrored row.
  return indexOf(tree_.node(node).parent);
}

int TResultsModel::rowCount(const QModelIndex& parent) const {
  // Cells in columns other than the first have no children.
  if (parent.column() > 0) return 0;
  return static_cast<int>(rowsUnder(nodeAt(parent)).size());
}

int TResultsModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant TResultsModel::data(const QModelIndex& index, int role) const {
  const NodeId node = nodeAt(index);
  if (node == kNoNode) return {};
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      // The problem column shows the tree's problem text and the kind column its kind text. The
      // icon column has no text.
      if (column == ColumnProblem) return QString::fromStdString(tree_.ProblemText(node));
      if (column == ColumnKind) return QString::fromStdString(tree_.KindText(node));
      return {};
    case Qt::DecorationRole:
      if (column == ColumnProblem) return image(tree_.StatusIcon(node));
      if (column == ColumnIcon) return image(tree_.FixTypeIcon(node));
      return {};
    case Qt::CheckStateRole:
      // Check boxes appear only in the problem column, and only on nodes the selection gives one.
      if (column != ColumnProblem || !selection_.HasCheckBox(node)) return {};
      return static_cast<int>(qtState(tree_.node(node).check));
    case Qt::FontRole: {
      if (!tree_.IsBold(node)) return {};
      QFont font;
      font.setBold(true);
      return font;
    }
    case Qt::ForegroundRole: return colour(tree_.Colour(node));
    case Qt::TextAlignmentRole:
      if (column == ColumnKind) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case Qt::SizeHintRole:
      // Only the height counts: the row takes the node's height, and the width is left to the
      // view.
      if (column == ColumnProblem) return QSize(0, tree_.node(node).height);
      return {};
    default: return {};
  }
}

bool TResultsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const NodeId node = nodeAt(index);
  // Only check-state edits on nodes that have a check box are taken. Anything else is refused with
  // false.
  if (role != Qt::CheckStateRole || node == kNoNode || !selection_.HasCheckBox(node)) return false;
  // A value other than Qt::Checked, partial included, unchecks the node.
  selection_.SetChecked(node, value.toInt() == Qt::Checked);
  // Repaints every row, because the selection may also change the product's mark or the marks of
  // its results.
  refresh();
  emit checksChanged();
  return true;
}

Qt::ItemFlags TResultsModel::flags(const QModelIndex& index) const {
  const NodeId node = nodeAt(index);
  if (node == kNoNode) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only the problem column can be checked by the user.
  if (index.column() == ColumnProblem && selection_.HasCheckBox(node)) flags |= Qt::ItemIsUserCheckable;
  return flags;
}

QVariant TResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  // The kind column's header aligns right, like its cells.
  if (role == Qt::TextAlignmentRole && section == ColumnKind)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  // Only horizontal display text comes from captions_, which leaves the icon column's caption
  // empty.
  if (role != Qt::DisplayRole || section < 0 || section >= captions_.size()) return {};
  return captions_[section];
}

bool TResultsModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  // Both EditRole and DisplayRole set the caption. Other roles, vertical headers and out-of-range
  // sections are refused.
  if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0 ||
      section >= captions_.size())
    return false;
  captions_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

}  // namespace kv::ui
