#include "ui/language_pick_form.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/languages_page.h"

namespace kv::ui {

TformLanguagePick::TformLanguagePick(core::Session& session, TAppTranslator& translator,
                                     std::function<void()> showImmunize, QWidget* parent)
    : QWidget(parent, Qt::Window),
      session_(session),
      translator_(translator),
      steps_(new QStackedWidget(this)),
      languages_(new QListWidget),
      next_(new QPushButton(QStringLiteral("N&ext"), this)) {
  setObjectName(QStringLiteral("formLanguagePick"));
  setWindowTitle(QStringLiteral("Welcome"));
  resize(460, 320);
  steps_->setObjectName(QStringLiteral("pcWizard"));
  next_->setObjectName(QStringLiteral("bNext"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(steps_, 1);
  layout->addWidget(next_, 0, Qt::AlignRight);

  QWidget* language = addStep("tsLanguage", QStringLiteral("Step 1 of 3"),
                              QStringLiteral("Choose the language of the program. You can change it later on the "
                                             "Language page of the settings."));
  languages_->setObjectName(QStringLiteral("lbLanguages"));
  language->layout()->addWidget(languages_);
  connect(languages_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    chooseLanguage(session_, translator_, item->data(Qt::UserRole).toString().toStdString());
  });

  const struct {
    const char* step;
    const char* title;
    const char* text;
    const char* button;
    const char* caption;
    std::function<void()> action;
  } kButtonSteps[] = {
      {"tsImmunize", "Step 2 of 3",
       "Immunization keeps known bad sites and controls away from the browsers of this system before they do harm.",
       "bImmunize", "Immunize this system", std::move(showImmunize)},
      {"tsFinish", "Step 3 of 3",
       "Everything is ready. Scan the system from the main window's first page and check the results before you "
       "fix them.",
       "bStartUsing", "Start using the program", [this] { hide(); }},
  };
  for (const auto& row : kButtonSteps) {
    QWidget* step = addStep(row.step, QString::fromUtf8(row.title), QString::fromUtf8(row.text));
    auto* button = new QPushButton(QString::fromUtf8(row.caption), step);
    button->setObjectName(QString::fromLatin1(row.button));
    step->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, row.action);
  }

  connect(next_, &QPushButton::clicked, this, &TformLanguagePick::next);
  translator_.addForm(*this);
}

QWidget* TformLanguagePick::addStep(const char* objectName, const QString& title, const QString& text) {
  auto* step = new QWidget;
  step->setObjectName(QString::fromLatin1(objectName));
  auto* layout = new QVBoxLayout(step);
  auto* heading = new QLabel(title, step);
  heading->setObjectName(objectName + QStringLiteral("Title"));
  auto* about = new QLabel(text, step);
  about->setObjectName(objectName + QStringLiteral("Text"));
  about->setWordWrap(true);
  layout->addWidget(heading);
  layout->addWidget(about);
  steps_->addWidget(step);
  return step;
}

void TformLanguagePick::start() {
  translator_.reloadLanguageList();
  languages_->clear();
  for (const config::LanguageFile& language : translator_.languages()) {
    auto* item = new QListWidgetItem(QString::fromStdString(language.displayName()), languages_);
    item->setData(Qt::UserRole, QString::fromStdString(language.name()));
    if (language.name() == translator_.languageName()) languages_->setCurrentItem(item);
  }
  steps_->setCurrentIndex(0);
  next_->setEnabled(true);
  show();
  raise();
}

void TformLanguagePick::next() {
  const int step = steps_->currentIndex() + 1;
  if (step < steps_->count()) steps_->setCurrentIndex(step);
  next_->setEnabled(step + 1 < steps_->count());
}

}  // namespace kv::ui
