// The language page: one row per installed language with its own name and
// its "use" phrase; clicking a row makes that language the program's.
#pragma once

#include <QLabel>
#include <QTreeWidget>

#include "ui/app_translator.h"
#include "ui/page.h"

namespace kv::ui {

class TLanguagesPage : public Page {
  Q_OBJECT
 public:
  TLanguagesPage(core::Session& session, TAppTranslator& translator, QWidget* parent);
  void pageShown() override;
  // The row of language `name` chosen as a click does; false without it.
  bool choose(const QString& name);

 private:
  void fill();

  TAppTranslator& translator_;
  QTreeWidget* list_;
};

// Stores `name` as the chosen language and loads it. False when there is no
// such language file.
bool chooseLanguage(core::Session& session, TAppTranslator& translator, const std::string& name);

}  // namespace kv::ui
