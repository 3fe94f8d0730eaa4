/*
 * Builds the first-run wizard as a stack of pages, each made by addStep with a heading and a
 * wrapped text, and moves through them with a single Next button. The constructor puts the
 * language list on the first page and makes the later pages from a table whose rows may carry one
 * action button. The proxy page gets its label and checkbox afterwards, found by its object name.
 * start refills the languages, reads the browser proxy and fills skipped_ with the pages that do
 * not apply. next then walks forward past those names, and applies the proxy first when its page
 * is left with the box checked.
 */
#include "ui/language_pick_form.h"

#include <QLabel>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "config/messages.h"
#include "core/first_run_steps.h"
#include "core/rule_updates.h"

#include "ui/languages_page.h"

namespace kv::ui {

TformLanguagePick::TformLanguagePick(core::Session& session, TAppTranslator& translator,
                                     std::function<void()> showImmunize, QWidget* parent)
    : QWidget(parent, Qt::Window),
      session_(session),
      translator_(translator),
      steps_(new QStackedWidget(this)),
      languages_(new QListWidget),
      next_(new QPushButton(QStringLiteral("N&ext"), this)),
      proxyServer_(new QLabel(this)),
      useProxy_(new QCheckBox(QStringLiteral("Use this proxy"), this)) {
  setObjectName(QStringLiteral("formLanguagePick"));
  setWindowTitle(QStringLiteral("Welcome"));
  resize(460, 320);
  steps_->setObjectName(QStringLiteral("pcWizard"));
  next_->setObjectName(QStringLiteral("bNext"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(steps_, 1);
  layout->addWidget(next_, 0, Qt::AlignRight);

  QWidget* language = addStep("tsLanguage", QStringLiteral("Step 1 of 6"),
                              QStringLiteral("Choose the language of the program. You can change it later on the "
                                             "Language page of the settings."));
  languages_->setObjectName(QStringLiteral("lbLanguages"));
  language->layout()->addWidget(languages_);
  // A click applies the language at once. The item's user data holds the language file's name, set
  // in start, not the display name the row shows.
  connect(languages_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    chooseLanguage(session_, translator_, item->data(Qt::UserRole).toString().toStdString());
  });

  // Each row makes one page, added to the stack after the language page in this order, so a page's
  // index is its step number minus one. A row with a null button name makes a text-only page; the
  // proxy row uses this because its widgets are added below.
  const struct {
    const char* step;
    const char* title;
    const char* text;
    const char* button;
    const char* caption;
    std::function<void()> action;
  } kButtonSteps[] = {
      {"tsBackup", "Step 2 of 6",
       "Before anything on this installation changes, keep a copy of its registry hives in the program's data "
       "folder.",
       "bBackup", "Create registry backup", [this] { backUpRegistry(); }},
      {"tsProxy", "Step 3 of 6",
       "Internet Explorer on this installation reaches the internet through a proxy. The program can use it to "
       "fetch new rules.",
       nullptr, nullptr, {}},
      {"tsUpdate", "Step 4 of 6", "New rules find the newest spyware. Look for them before the first scan.",
       "bUpdate", "Search for updates",
       [this] {
         // A failed start of the updater is told as ExecuteError. Either way, the parent window,
         // if there is one, is raised afterwards.
         if (!core::startUpdater(session_))
           core::asker(session_).tell(config::Message("ExecuteError"), core::Severity::Error);
         if (parentWidget()) parentWidget()->raise();
       }},
      {"tsImmunize", "Step 5 of 6",
       "Immunization keeps known bad sites and controls away from the browsers of this system before they do harm.",
       "bImmunize", "Immunize this system", std::move(showImmunize)},
      {"tsFinish", "Step 6 of 6",
       "Everything is ready. Scan the system from the main window's first page and check the results before you "
       "fix them.",
       "bStartUsing", "Start using the program", [this] { hide(); }},
  };
  // connect stores a copy of each row's action, so the table can be a local that ends with the
  // constructor.
  for (const auto& row : kButtonSteps) {
    QWidget* step = addStep(row.step, QString::fromUtf8(row.title), QString::fromUtf8(row.text));
    if (!row.button) continue;
    auto* button = new QPushButton(QString::fromUtf8(row.caption), step);
    button->setObjectName(QString::fromLatin1(row.button));
    step->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, row.action);
  }
  // findChild searches the stack's descendants by object name, so this name must match the proxy
  // row's step name in the table.
  QWidget* proxyStep = steps_->findChild<QWidget*>(QStringLiteral("tsProxy"));
  proxyServer_->setObjectName(QStringLiteral("lProxyServer"));
  useProxy_->setObjectName(QStringLiteral("cbUseProxy"));
  proxyStep->layout()->addWidget(proxyServer_);
  proxyStep->layout()->addWidget(useProxy_);

  connect(next_, &QPushButton::clicked, this, &TformLanguagePick::next);
  // The form is handed to the translator only after all of its named child widgets exist.
  translator_.addForm(*this);
}

// The page gets a vertical layout, so callers can append widgets through step->layout(). The
// labels are named after the page, e.g. tsUpdate gives tsUpdateTitle and tsUpdateText. The stack
// takes the page as a child.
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

// Each call resets what an earlier run left: the language list is read again, the proxy box is
// unchecked, skipped_ is rebuilt, and the wizard returns to page 0 with Next enabled.
void TformLanguagePick::start() {
  translator_.reloadLanguageList();
  languages_->clear();
  for (const config::LanguageFile& language : translator_.languages()) {
    auto* item = new QListWidgetItem(QString::fromStdString(language.displayName()), languages_);
    item->setData(Qt::UserRole, QString::fromStdString(language.name()));
    if (language.name() == translator_.languageName()) languages_->setCurrentItem(item);
  }
  // With no proxy the label is empty and the proxy page is marked as skipped, so its checkbox can
  // never be applied.
  const std::optional<std::string> proxy = core::browserProxyServer(session_);
  proxyServer_->setText(QString::fromStdString(proxy.value_or("")));
  useProxy_->setChecked(false);
  skipped_ = {};
  if (!proxy) skipped_.insert(QStringLiteral("tsProxy"));
  if (!core::updaterAvailable(session_)) skipped_.insert(QStringLiteral("tsUpdate"));
  steps_->setCurrentIndex(0);
  next_->setEnabled(true);
  show();
  raise();
}

void TformLanguagePick::next() {
  // If applying the proxy throws, the message is told and the wizard stays on the proxy page so
  // the box can be unchecked.
  if (steps_->currentWidget()->objectName() == QStringLiteral("tsProxy") && useProxy_->isChecked()) {
    try {
      core::useProxyServer(session_, proxyServer_->text().toStdString());
    } catch (const std::exception& e) {
      core::asker(session_).tell(e.what(), core::Severity::Error);
      return;
    }
  }
  // Example: from the backup page (index 1) with tsProxy skipped, step goes to 2, is skipped, then
  // stops at 3, the update page. If tsUpdate were also skipped it would land on 4, immunize.
  int step = steps_->currentIndex() + 1;
  while (step < steps_->count() && skipped_.contains(steps_->widget(step)->objectName())) ++step;
  if (step < steps_->count()) steps_->setCurrentIndex(step);
  // Next is disabled only on the last page, index 5 of 0 to 5, the finish page whose own button
  // hides the wizard.
  next_->setEnabled(steps_->currentIndex() + 1 < steps_->count());
}

// When every hive copies, the message names the destination folder as information. Otherwise it is
// a warning listing one failure per line.
void TformLanguagePick::backUpRegistry() {
  const core::RegistryBackup backup = core::backUpRegistry(session_);
  std::string text = backup.failures.empty() ? "The registry hives were copied to " + backup.folder.string() + "."
                                             : std::string("Not every hive could be copied:");
  for (const std::string& failure : backup.failures) text += "\n" + failure;
  core::asker(session_).tell(text, backup.failures.empty() ? core::Severity::Information : core::Severity::Warning);
}

}  // namespace kv::ui
