// The first-run wizard: choose the language, then immunize, then start.
// It opens at the first start of an account and stays beside the main
// window (it is not modal).
#pragma once

#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <functional>

#include "core/session_operations.h"
#include "ui/app_translator.h"

namespace kv::ui {

class TformLanguagePick : public QWidget {
  Q_OBJECT
 public:
  // `showImmunize` brings the main window's immunization page up.
  TformLanguagePick(core::Session& session, TAppTranslator& translator, std::function<void()> showImmunize,
                    QWidget* parent);

  // Opens on the first page with the languages read anew.
  void start();
  QStackedWidget& steps() const { return *steps_; }
  QListWidget& languages() const { return *languages_; }

 private:
  QWidget* addStep(const char* objectName, const QString& title, const QString& text);
  void next();

  core::Session& session_;
  TAppTranslator& translator_;
  QStackedWidget* steps_;
  QListWidget* languages_;
  QPushButton* next_;
};

}  // namespace kv::ui
