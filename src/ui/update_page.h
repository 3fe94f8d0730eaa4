// The update page: the date of the installed detection rules and the
// action that starts the updater. The updater runs on its own; when it
// installs new rules it tells the program, which reloads them.
#pragma once

#include <QLabel>

#include "ui/page.h"

namespace kv::ui {

class TUpdatePage : public Page {
  Q_OBJECT
 public:
  TUpdatePage(core::Session& session, QWidget* parent);

  void pageShown() override;

 private:
  void startUpdater();

  QLabel* date_;
  QLabel* status_;
};

}  // namespace kv::ui
