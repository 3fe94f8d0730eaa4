// The first-run wizard: the language, a copy of the registry hives, the
// browser's proxy for updates, an update, immunization, and the start.
// It opens at the first start of an account and stays beside the main
// window (it is not modal).
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QSet>
#include <QString>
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

  // Opens on the first page with the languages read anew; the proxy page
  // only follows when the browser uses a proxy, the update page only when
  // the updater is there.
  void start();
  QStackedWidget& steps() const { return *steps_; }
  QListWidget& languages() const { return *languages_; }

 private:
  QWidget* addStep(const char* objectName, const QString& title, const QString& text);
  void next();
  void backUpRegistry();

  core::Session& session_;
  TAppTranslator& translator_;
  QStackedWidget* steps_;
  QListWidget* languages_;
  QPushButton* next_;
  QLabel* proxyServer_;
  QCheckBox* useProxy_;
  QSet<QString> skipped_;  // the steps that do not apply this time
};

}  // namespace kv::ui
