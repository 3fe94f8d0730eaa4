// One page of the main window's stack: a toolbar of its own above its body,
// and maybe a context menu. The window repeats both in its "&Actions" menu.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include <string_view>

#include "config/ini_file.h"
#include "core/session_operations.h"

namespace kv::ui {

// A positive whole number of the layout section; `fallback` when it is
// absent or not one.
int layoutNumber(const config::IniFile& ini, std::string_view section, std::string_view key, int fallback);

class Page : public QWidget {
  Q_OBJECT
 public:
  Page(const char* objectName, core::Session& session, QWidget* parent);

  QToolBar* toolBar() const { return toolBar_; }
  // The title and the line on what the page is for, above its body.
  void setHeading(const QString& title, const QString& purpose);
  // Null when the page has none.
  virtual QMenu* contextMenu() const { return nullptr; }
  // Each time the page becomes the visible one: it shows the session's
  // current state.
  virtual void pageShown() {}
  // The page's splitter positions and column widths, kept in the user's
  // settings file under `section`.
  virtual void loadLayout(const config::IniFile& /*ini*/, std::string_view /*section*/) {}
  virtual void saveLayout(config::IniFile& /*ini*/, std::string_view /*section*/) const {}

 protected:
  // A new action with that object name and caption on the toolbar.
  QAction* addToolAction(const char* objectName, const QString& caption);
  // Where the page's own widgets go, below the toolbar.
  QVBoxLayout* body() const { return body_; }

  core::Session& session_;

 private:
  QToolBar* toolBar_;
  QLabel* title_;
  QLabel* purpose_;
  QVBoxLayout* body_;
};

}  // namespace kv::ui
