// The navigation bar: sections of page actions stacked vertically, one open
// at a time, each of which can be hidden as a whole (Default mode shows only
// the first). Its buttons take their texts from the actions.
#pragma once

#include <QAction>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

namespace kv::ui {

class NavigationBar : public QWidget {
  Q_OBJECT
 public:
  explicit NavigationBar(QWidget* parent = nullptr);

  // Returns the new section's index.
  int addSection(const char* objectName, const QString& caption);
  void addAction(int section, QAction* action);
  void removeAction(int section, QAction* action);
  bool holds(int section, const QAction* action) const;
  std::vector<QAction*> actions(int section) const;
  int sectionCount() const { return static_cast<int>(sections_.size()); }
  QString caption(int section) const;

  void setSectionVisible(int section, bool visible);
  bool isSectionVisible(int section) const;
  // Opens one section and closes the others.
  void openSection(int section);
  int openedSection() const { return opened_; }
  // A panel under the sections (the large scan, stop and exit buttons).
  void addBottomPanel(QWidget* panel);

 private:
  struct Section {
    QToolButton* header;
    QWidget* panel;
    QVBoxLayout* buttons;
    std::vector<QAction*> actions;
  };
  QVBoxLayout* layout_;
  std::vector<Section> sections_;
  int opened_ = -1;
};

}  // namespace kv::ui
