/*
 * Shows the session's settings tree in a QTreeWidget with one item per node: check and radio nodes
 * get a box, while groups get none. build recreates the items and a map from setting path to item,
 * and showTree then copies captions and checked states from the settings into those items. A
 * user's click reaches itemChanged, which writes the setting, runs the change reactions through
 * the host and then calls showTree again, because reactions may change other nodes. The showing_
 * flag marks updates made by the program, so they are not taken for clicks.
 */
#include "ui/settings_page.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "config/settings_startup.h"

namespace kv::ui {
namespace {

// Each item keeps its setting path and whether it is a radio node in these two data roles.
constexpr int kPathRole = Qt::UserRole;
constexpr int kRadioRole = Qt::UserRole + 1;

// Radio rows draw a radio indicator where check rows draw a box.
class RadioDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!index.data(kRadioRole).toBool()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // A radio row is drawn in two passes. First the item is drawn without its check box, starting
    // right of where the box would be. Then a radio circle is drawn in the box's rectangle.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    const QRect indicator = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, item.widget);
    const bool checked = item.checkState == Qt::Checked;
    item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    // Starting the text just right of the indicator keeps radio captions aligned with the captions
    // of check rows.
    item.rect.setLeft(indicator.right() + 1);
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    QStyleOptionButton radio;
    radio.rect = indicator;
    // The row's own state flags, such as enabled or hover, are kept, and on or off is added from
    // the check state.
    radio.state = option.state | (checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &radio, painter, item.widget);
  }
};

}  // namespace

TSettingsPage::TSettingsPage(core::Session& session, QWidget* parent)
    : Page("tabSettings", session, parent), tree_(new QTreeWidget(this)), host_(session, *this) {
  tree_->setObjectName(QStringLiteral("vstSettings"));
  tree_->header()->setObjectName(QStringLiteral("vstSettingsHeader"));
  tree_->setHeaderHidden(true);
  tree_->setItemDelegate(new RadioDelegate(tree_));
  body()->addWidget(tree_);
  connect(addToolAction("aSettingsDefaults", QStringLiteral("&Defaults")), &QAction::triggered, this,
          &TSettingsPage::restoreDefaults);
  connect(tree_, &QTreeWidget::itemChanged, this, &TSettingsPage::itemChanged);
  build();
}

void TSettingsPage::pageShown() {
  // Nodes may have been removed at start or by the program since.
  build();
}

QTreeWidgetItem* TSettingsPage::row(const std::string& path) const {
  const auto found = rows_.find(path);
  return found == rows_.end() ? nullptr : found->second;
}

void TSettingsPage::build() {
  // showing_ also covers creating the items, because setting their data and flags emits
  // itemChanged too.
  showing_ = true;
  tree_->clear();
  rows_.clear();
  addNodes(core::settings(session_).TopLevel(), nullptr);
  tree_->expandAll();
  showing_ = false;
  showTree();
}

void TSettingsPage::addNodes(const std::vector<std::unique_ptr<config::SettingNode>>& nodes,
                             QTreeWidgetItem* parent) {
  for (const auto& node : nodes) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    const std::string path = config::settingPath(*node);
    item->setData(0, kPathRole, QString::fromStdString(path));
    item->setData(0, kRadioRole, node->kind == config::SettingKind::Radio);
    // Automatic tristate is removed so that a parent's box never follows its children.
    Qt::ItemFlags flags = item->flags() & ~Qt::ItemIsAutoTristate;
    if (node->kind != config::SettingKind::Group) flags |= Qt::ItemIsUserCheckable;
    item->setFlags(flags);
    rows_[path] = item;
    addNodes(node->children, item);
  }
}

void TSettingsPage::showTree() {
  showing_ = true;
  for (const auto& [path, item] : rows_) {
    const config::SettingNode* node = core::settings(session_).Find(path);
    // A path that the settings no longer contain keeps the text and state its item already has.
    if (!node) continue;
    item->setText(0, QString::fromStdString(node->caption));
    if (node->kind != config::SettingKind::Group) item->setCheckState(0, node->checked ? Qt::Checked : Qt::Unchecked);
  }
  showing_ = false;
}

void TSettingsPage::itemChanged(QTreeWidgetItem* item, int column) {
  // Only changes in column 0 that do not come from the program are taken as clicks.
  if (showing_ || column != 0) return;
  const std::string path = item->data(0, kPathRole).toString().toStdString();
  const config::SettingNode* node = core::settings(session_).Find(path);
  if (!node || node->kind == config::SettingKind::Group) return;
  // A radio item may be cleared too: some groups, such as the system-start
  // entry, have no item that stands for "none".
  core::settings(session_).WriteSetting(path, item->checkState(0) == Qt::Checked);
  // The path is stored before the reactions run, so ApplyAfterChange can tell whether a
  // system-start node changed.
  host_.changing(path);
  config::SettingChangeContext context{core::settings(session_), core::productConfig(session_), host_,
                                       core::executable(session_),
                                       core::dataFolder(session_) / config::kUserSettingsFile};
  const std::string problems = config::OnSettingChangedByUser(context, path);
  // All reaction problems come as one warning, and the value written above stays in place.
  if (!problems.empty()) core::asker(session_).tell(problems, core::Severity::Warning);
  showTree();
}

void TSettingsPage::restoreDefaults() {
  try {
    // The defaults are loaded over the current tree. If loading fails, the tree is redisplayed
    // with whatever it holds. No change reactions run for these changes.
    core::settings(session_).LoadSettings(core::programFolder(session_) / config::kDefaultSettingsFile);
  } catch (const std::exception& e) {
    core::asker(session_).tell(e.what(), core::Severity::Warning);
  }
  showTree();
}

}  // namespace kv::ui
