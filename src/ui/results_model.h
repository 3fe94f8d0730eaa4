// The results tree as Qt's views read it. Its rows mirror the nodes of the
// session's results tree in the tree's order and grow as results arrive;
// texts, icons, bold, colour and check boxes are the tree's and the
// selection's.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <vector>

#include "core/results_selection.h"
#include "scan/results_tree.h"

namespace kv::ui {

class TResultsModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  using NodeId = scan::ResultsTree::NodeId;

  enum Column { ColumnProblem = 0, ColumnKind = 1, ColumnIcon = 2, ColumnCount = 3 };

  TResultsModel(scan::ResultsTree& tree, core::ResultsSelection& selection, QObject* parent);

  // Everything again, in the tree's order (after a sort).
  void reload();
  // No rows; call it before the tree itself is emptied.
  void clear();
  // The tree has just shown a node: its row, and its product's row when
  // the product is new, are inserted where the tree put them.
  void nodeShown(NodeId node);
  // Check marks, icons or texts may have changed anywhere.
  void refresh();

  // scan::kNoNode for an invalid index.
  NodeId nodeAt(const QModelIndex& index) const;
  QModelIndex indexOf(NodeId node, int column = ColumnProblem) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // The column captions change with the language.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  // The user clicked a check box.
  void checksChanged();

 private:
  bool mirrored(NodeId node) const { return node < rows_.size() && rows_[node] >= 0; }
  std::vector<NodeId>& rowsUnder(NodeId parent);
  const std::vector<NodeId>& rowsUnder(NodeId parent) const;
  void insertShown(NodeId node);
  void renumber(const std::vector<NodeId>& rows, std::size_t from);
  void changedRows(const QModelIndex& parent, int count);

  scan::ResultsTree& tree_;
  core::ResultsSelection& selection_;
  std::vector<NodeId> top_;
  std::vector<std::vector<NodeId>> children_;  // by node
  std::vector<int> rows_;                      // by node; -1 when not shown yet
  QStringList captions_{QStringLiteral("Problem"), QStringLiteral("Kind"), QString()};  // by column
};

}  // namespace kv::ui
