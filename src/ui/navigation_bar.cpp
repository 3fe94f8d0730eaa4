/*
 * Builds the navigation bar as one vertical layout of checkable header buttons, each followed by a
 * panel of action buttons, with a stretch that keeps any bottom panel at the foot. Each section
 * records its actions so they can be listed, tested and removed later. At most one panel is shown
 * at a time: openSection checks its header and hides every other panel. Hiding the open section
 * passes the opening to the first visible one.
 */
#include "ui/navigation_bar.h"

#include <algorithm>

namespace kv::ui {

// The stretch starts at position 0, and sections are inserted in front of it by index, so it
// always stays below the last section.
NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("navigationBar"));
  layout_->setContentsMargins(2, 2, 2, 2);
  layout_->setSpacing(2);
  layout_->addStretch(1);
}

int NavigationBar::addSection(const char* objectName, const QString& caption) {
  const int index = sectionCount();
  auto* header = new QToolButton(this);
  header->setObjectName(QString::fromLatin1(objectName));
  header->setText(caption);
  header->setCheckable(true);
  header->setAutoRaise(false);
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* panel = new QWidget(this);
  panel->setObjectName(objectName + QStringLiteral("Panel"));
  auto* buttons = new QVBoxLayout(panel);
  buttons->setContentsMargins(4, 2, 4, 6);
  buttons->setSpacing(1);
  // Sections go above the stretch; a bottom panel goes below it.
  layout_->insertWidget(2 * index, header);
  // With two widgets per section, section 2 takes positions 4 and 5, which pushes the stretch to
  // position 6.
  layout_->insertWidget(2 * index + 1, panel);
  connect(header, &QToolButton::clicked, this, [this, index] { openSection(index); });
  sections_.push_back({header, panel, buttons, {}});
  // The first section added opens at once. Later ones start with their panel hidden, so adding a
  // third section leaves section 0 open.
  if (opened_ < 0) openSection(index);
  else panel->hide();
  return index;
}

void NavigationBar::addAction(int section, QAction* action) {
  // sections_.at throws std::out_of_range for an index that addSection never returned.
  Section& s = sections_.at(section);
  auto* button = new QToolButton(s.panel);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  s.buttons->addWidget(button);
  s.actions.push_back(action);
}

void NavigationBar::removeAction(int section, QAction* action) {
  Section& s = sections_.at(section);
  // The button is found by its default action among the panel's tool buttons, so an action added
  // twice loses every one of its buttons here.
  for (QToolButton* button : s.panel->findChildren<QToolButton*>())
    if (button->defaultAction() == action) delete button;
  // std::erase drops every copy of the pointer, which matches the loop above.
  std::erase(s.actions, action);
}

bool NavigationBar::holds(int section, const QAction* action) const {
  const auto& list = sections_.at(section).actions;
  return std::find(list.begin(), list.end(), action) != list.end();
}

std::vector<QAction*> NavigationBar::actions(int section) const { return sections_.at(section).actions; }

QString NavigationBar::caption(int section) const { return sections_.at(section).header->text(); }

// Hiding the open section closes it and opens the first visible section, scanning from 0. If none
// is visible, opened_ stays -1. Showing a section opens it only when nothing is open.
void NavigationBar::setSectionVisible(int section, bool visible) {
  Section& s = sections_.at(section);
  s.header->setVisible(visible);
  if (!visible) {
    s.panel->hide();
    if (opened_ == section) {
      opened_ = -1;
      s.header->setChecked(false);
      for (int i = 0; i < sectionCount(); ++i)
        if (isSectionVisible(i)) return openSection(i);
    }
  } else if (opened_ < 0) {
    openSection(section);
  }
}

bool NavigationBar::isSectionVisible(int section) const { return !sections_.at(section).header->isHidden(); }

void NavigationBar::openSection(int section) {
  // A hidden section is never opened, whether by a header click or by setSectionVisible's scan.
  if (!isSectionVisible(section)) return;
  opened_ = section;
  for (int i = 0; i < sectionCount(); ++i) {
    sections_[i].panel->setVisible(i == section);
    sections_[i].header->setChecked(i == section);
  }
}

void NavigationBar::addBottomPanel(QWidget* panel) { layout_->addWidget(panel); }

}  // namespace kv::ui
