/*
 * Holds the language-choosing step shared with the wizard, and the settings page that lists
 * languages. chooseLanguage stores a name in the product configuration only after the translator
 * has loaded it, so a missing file leaves the stored choice unchanged. The page fills a two-column
 * tree sorted by display name and keeps each file name in the first column's user data. It reads
 * the language list again each time it is shown.
 */
#include "ui/languages_page.h"

#include <QHeaderView>
#include <algorithm>

namespace kv::ui {

bool chooseLanguage(core::Session& session, TAppTranslator& translator, const std::string& name) {
  if (!translator.loadLanguage(name)) return false;
  storeChosenLanguage(core::productConfig(session), name);
  return true;
}

TLanguagesPage::TLanguagesPage(core::Session& session, TAppTranslator& translator, QWidget* parent)
    : Page("tabLanguages", session, parent), translator_(translator), list_(new QTreeWidget(this)) {
  auto* purpose = new QLabel(QStringLiteral("Choose the language of the program's window and messages."), this);
  purpose->setObjectName(QStringLiteral("lLanguagesPurpose"));
  purpose->setWordWrap(true);
  body()->addWidget(purpose);
  list_->setObjectName(QStringLiteral("tvLanguages"));
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QStringLiteral("Language"), QStringLiteral("Use term")});
  list_->header()->setObjectName(QStringLiteral("tvLanguagesHeader"));
  list_->header()->setStretchLastSection(true);
  body()->addWidget(list_);
  connect(list_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { choose(item->data(0, Qt::UserRole).toString()); });
  fill();
}

void TLanguagesPage::pageShown() {
  translator_.reloadLanguageList();
  fill();
}

void TLanguagesPage::fill() {
  std::vector<const config::LanguageFile*> languages;
  for (const config::LanguageFile& language : translator_.languages()) languages.push_back(&language);
  // Sorting pointers into the translator's list avoids copying the entries. localeAwareCompare
  // orders display names by the user's locale rather than by code point.
  std::sort(languages.begin(), languages.end(), [](const auto* a, const auto* b) {
    return QString::fromStdString(a->displayName()).localeAwareCompare(QString::fromStdString(b->displayName())) < 0;
  });
  list_->clear();
  for (const config::LanguageFile* language : languages) {
    auto* item = new QTreeWidgetItem(
        {QString::fromStdString(language->displayName()), QString::fromStdString(language->useTerm())});
    item->setData(0, Qt::UserRole, QString::fromStdString(language->name()));
    list_->addTopLevelItem(item);
    // The row of the loaded language is selected, so the list opens on the current choice.
    if (language->name() == translator_.languageName()) list_->setCurrentItem(item);
  }
}

// False means the name had no loadable file and nothing was stored.
bool TLanguagesPage::choose(const QString& name) { return chooseLanguage(session_, translator_, name.toStdString()); }

}  // namespace kv::ui
