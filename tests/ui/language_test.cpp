// The window in another language: the shipped language files cover every
// text the window writes, choosing German on the language page or in the
// first-run wizard rewrites every visible text and the messages, and
// choosing English brings the built-in texts back.
#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <map>
#include <set>

#include "config/config_manager.h"
#include "config/dialog_texts.h"
#include "config/language_file.h"
#include "config/messages.h"
#include "config/settings_startup.h"
#include "platform/private_registry.h"
#include "platform/windows_target.h"
#include "update/proxy_settings.h"
#include "core/first_run_steps.h"
#include "ui/actions.h"
#include "ui/dialog_asker.h"
#include "ui/language_pick_form.h"
#include "ui/languages_page.h"
#include "window_fixture.h"

namespace kv::test {
namespace {
namespace fs = std::filesystem;

// Path of a shipped language file in the program folder's languages subfolder.
fs::path shippedLanguage(const char* name) { return fs::path(KV_PROGRAM_DIR) / config::kLanguagesFolder / name; }

// Every caption of the shipped file by section and key.
std::map<std::pair<std::string, std::string>, std::string> captions(const config::LanguageFile& language) {
  std::map<std::pair<std::string, std::string>, std::string> all;
  for (const std::string& section : language.ini().sectionNames()) {
    // The main and messages sections hold no form captions, so they are left out of the
    // comparison.
    if (section == config::kMainSection || section == config::kMessagesSection) continue;
    for (const std::string& key : language.ini().keyNames(section))
      all[{section, key}] = language.ini().read(section, key).value_or("");
  }
  return all;
}

// What a text widget shows, and its column captions.
QString textOf(const QWidget& widget) {
  // Labels, buttons, group boxes and text browsers give their visible text. A horizontal header
  // gives each section's caption followed by "|", for example "Name|Size|". Any other widget gives
  // an empty string and is dropped by visibleTexts.
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) return group->title();
  if (const auto* browser = qobject_cast<const QTextBrowser*>(&widget)) return browser->toPlainText();
  QString text;
  if (const auto* header = qobject_cast<const QHeaderView*>(&widget); header && header->model())
    for (int i = 0; i < header->count(); ++i) text += header->model()->headerData(i, Qt::Horizontal).toString() + "|";
  return text;
}

// A widget that a page may replace, and the text it showed.
struct Shown {
  // A QPointer turns null when its widget is destroyed, so a widget rebuilt by its page is skipped
  // instead of being read after deletion.
  QPointer<const QWidget> widget;
  QString text;
};

// What a user reads on the window now, by widget.
std::map<const QWidget*, Shown> visibleTexts(const QWidget& window) {
  std::map<const QWidget*, Shown> texts;
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    // Visibility is judged relative to the window, so widgets on hidden pages are left out.
    if (!widget->isVisibleTo(&window)) continue;
    const QString text = textOf(*widget);
    // Texts without a single letter, such as bare numbers, need not change with the language and
    // are not recorded.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); })) texts[widget] = {widget, text};
  }
  return texts;
}

// The product's own names read the same in every language.
const std::set<QString> kNames{QStringLiteral("TarvexKnV"), QStringLiteral("Kolvane"),
                               QStringLiteral("Tarvex - Kolvane")};
// Texts a page composes at run time from what it did last.
const std::set<QString> kRunTimeTexts{QStringLiteral("lImmunizeStatus")};

class LanguageTest : public WindowTest {
 protected:
  // Advanced mode makes every page and section reachable.
  LanguageTest() : WindowTest({"/advancedmode"}) {}
  // The message table is the process's; later tests read English.
  ~LanguageTest() override {
    // The translations are process-wide, so they are cleared here or the following tests would run
    // in German.
    config::setMessageTranslation({});
    config::setDialogTranslation({});
  }

  ui::TLanguagesPage& languagesPage() {
    // Looks the page up by object name and casts it. The result is dereferenced unchecked.
    return *qobject_cast<ui::TLanguagesPage*>(window().findPage("tabLanguages"));
  }
  std::string storedLanguage() {
    // Flushing first puts the choice on disk. A fresh private registry and config manager over the
    // data folder then read it back the way the next start would.
    session().productKey->flush();
    const auto registry = platform::openPrivateRegistry(data());
    config::TVELConfigManager config(*registry);
    config.SetProductTag(config::kProductTag);
    return ui::chosenLanguage(config);
  }
};

TEST_F(LanguageTest, ShippedFilesHoldEveryTextTheWindowWrites) {
  TempDir written;
  // A translator over both forms writes the English file from the live widgets into a temporary
  // folder; an empty return string means success.
  ui::TAppTranslator translator(written.path());
  translator.addForm(window());
  translator.addForm(window().wizard());
  ASSERT_EQ(translator.writeEnglishFile(), "");
  const auto fresh = captions(config::readLanguageFile(written.path() / "English.tvl"));
  const auto english = captions(config::readLanguageFile(shippedLanguage("English.tvl")));
  const auto german = captions(config::readLanguageFile(shippedLanguage("German.tvl")));
  // Each caption the window writes must appear in the shipped English file with identical text,
  // and in the German file with a non-empty text.
  for (const auto& [place, text] : fresh) {
    const std::string where = "[" + place.first + "] " + place.second;
    EXPECT_EQ(english.count(place) ? english.at(place) : "(missing)", text) << where;
    EXPECT_TRUE(german.count(place) && !german.at(place).empty()) << where;
  }
  // The reverse check: German may hold no caption that the window no longer writes.
  for (const auto& [place, text] : german)
    EXPECT_TRUE(fresh.count(place)) << "German has [" << place.first << "] " << place.second << ", the window not";
}

TEST_F(LanguageTest, GermanRewritesEveryVisibleTextAndMessageAndEnglishRestoresThem) {
  const QString folder = QStringLiteral(KV_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder));
  window().resize(1000, 680);
  std::map<ui::Page*, std::map<const QWidget*, Shown>> english;
  // The English texts are recorded page by page before the switch, because each page's widgets are
  // visible only while that page is shown.
  for (ui::Page* page : window().pages()) {
    window().showPage(page);
    english[page] = visibleTexts(window());
  }

  // choose() returns whether the language loaded, and the choice is stored at once.
  ASSERT_TRUE(languagesPage().choose(QStringLiteral("German")));
  EXPECT_EQ(storedLanguage(), "German");
  for (ui::Page* page : window().pages()) {
    window().showPage(page);
    // Longer texts may push a toolbar button into the overflow menu, so
    // the widgets are those English showed, visible or not.
    for (const auto& [key, shown] : english[page]) {
      const auto& [widget, text] = shown;
      // Skipped are destroyed widgets, product names (compared with their "&" mnemonic marks
      // removed) and texts a page composes at run time, matched by object name.
      if (!widget || kNames.count(QString(text).remove(QLatin1Char('&'))) || kRunTimeTexts.count(widget->objectName()))
        continue;
      EXPECT_NE(textOf(*widget), text) << "on " << page->objectName().toStdString() << ": "
                                   << widget->objectName().toStdString() << " still shows \"" << text.toStdString()
                                   << "\"";
    }
    EXPECT_TRUE(window().grab().save(folder + QLatin1Char('/') + page->objectName() + QStringLiteral(".de.png")));
  }
  const auto germanFile = config::readLanguageFile(shippedLanguage("German.tvl"));
  // Refusing the warning keeps the window in default mode. The warning text it asked with must
  // equal the German message.
  asker_->answer("WarningAdvanced", core::Answer::No);
  window().setDefaultMode();
  window().setAdvancedMode();
  ASSERT_FALSE(asker_->askedTexts.empty());
  EXPECT_EQ(asker_->askedTexts.back(), germanFile.text(config::kMessagesSection, "WarningAdvanced"));

  // Switching back to English must restore each recorded widget to exactly its recorded text.
  ASSERT_TRUE(languagesPage().choose(QStringLiteral("English")));
  EXPECT_EQ(storedLanguage(), "English");
  for (ui::Page* page : window().pages()) {
    window().showPage(page);
    for (const auto& [key, shown] : english[page]) {
      if (!shown.widget) continue;
      EXPECT_EQ(textOf(*shown.widget), shown.text)
          << "on " << page->objectName().toStdString() << ": " << shown.widget->objectName().toStdString();
    }
  }
  // rfind(..., 0) == 0 tests for a prefix, so the message must start with the built-in English
  // text.
  EXPECT_EQ(config::Message("WarningAdvanced").rfind("The advanced mode", 0), 0u);
  // An unknown language is refused, and the stored choice stays English.
  EXPECT_FALSE(languagesPage().choose(QStringLiteral("Klingon")));
  EXPECT_EQ(storedLanguage(), "English");
}

TEST_F(LanguageTest, MessageBoxesSpeakTheChosenLanguage) {
  ASSERT_TRUE(window().translator().loadLanguage("German"));
  const auto german = config::readLanguageFile(shippedLanguage("German.tvl"));
  QString text;
  QStringList buttons;
  // The box runs its own event loop; the timer reads it and answers No.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->text();
    for (QAbstractButton* button : box->buttons()) buttons << button->text();
    box->button(QMessageBox::No)->click();
  });
  ui::DialogAsker asker(&window());
  EXPECT_EQ(asker.ask(core::messageQuestion("WarningAdvanced", core::Buttons::YesNo, core::Answer::Yes)),
            core::Answer::No);
  EXPECT_EQ(text.toStdString(), german.text(config::kMessagesSection, "WarningAdvanced"));
  // Sorting makes the comparison independent of the order in which the box lays out its buttons.
  buttons.sort();
  EXPECT_EQ(buttons, QStringList({"&Ja", "&Nein"}));
}

TEST_F(LanguageTest, FirstRunWizardChangesTheLanguageForThisAndTheNextStart) {
  ui::TformLanguagePick& wizard = window().wizard();
  // The wizard is open because the fixture's data folder is an account's first start.
  ASSERT_TRUE(wizard.isVisible()) << "the wizard opens at an account's first start";
  EXPECT_EQ(wizard.steps().currentIndex(), 0);
  QListWidget& list = wizard.languages();
  const auto items = list.findItems(QStringLiteral("Deutsch"), Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1);
  // Emitting itemClicked stands in for the user's click. The choice is stored and the wizard's own
  // buttons are retranslated right away.
  emit list.itemClicked(items.front());

  EXPECT_EQ(storedLanguage(), "German");
  EXPECT_EQ(wizard.findChild<QPushButton*>(QStringLiteral("bNext"))->text(), QStringLiteral("&Weiter"));
  EXPECT_EQ(wizard.grab().save(QStringLiteral(KV_SCREENSHOT_DIR "/formLanguagePick.de.png")), true);
  // Next is clicked once for each step after the first, which reaches the last step where the
  // start button ends the wizard.
  for (int step = 1; step < wizard.steps().count(); ++step) wizard.findChild<QPushButton*>("bNext")->click();
  wizard.findChild<QPushButton*>(QStringLiteral("bStartUsing"))->click();
  EXPECT_FALSE(wizard.isVisible());

  // The next start comes up in German, without the wizard.
  ui::TformMain next(session());
  EXPECT_EQ(ui::findAction(next, "aExit")->text(), QStringLiteral("&Beenden"));
  EXPECT_FALSE(next.wizard().isVisible());
}

TEST_F(LanguageTest, TheWizardCopiesTheHivesAndOffersTheBrowsersProxyOnlyWhenThereIsOne) {
  ui::TformLanguagePick& wizard = window().wizard();
  QPushButton& next = *wizard.findChild<QPushButton*>(QStringLiteral("bNext"));
  const auto current = [&wizard] { return wizard.steps().currentWidget()->objectName().toStdString(); };
  // The step after the proxy step depends on whether an updater is available.
  const std::string afterProxy = core::updaterAvailable(session()) ? "tsUpdate" : "tsImmunize";

  // The first Next leads to the backup step. Its button copies the hives, tells where they went,
  // and leaves a copy named config_SOFTWARE among the hive copies.
  next.click();
  ASSERT_EQ(current(), "tsBackup");
  wizard.findChild<QPushButton*>(QStringLiteral("bBackup"))->click();
  ASSERT_FALSE(asker_->told.empty());
  EXPECT_EQ(asker_->told.back().rfind("The registry hives were copied to", 0), 0u) << asker_->told.back();
  const fs::path copies = session().target->hiveCopies();
  EXPECT_TRUE(fs::exists(copies / "config_SOFTWARE")) << copies;
  next.click();
  // Without a browser proxy the proxy step is skipped.
  EXPECT_EQ(current(), afterProxy) << "the demo's browser uses no proxy";

  constexpr const char* kSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  auto& registry = session().target->registry();
  // ProxyEnable is the DWORD 1 written as four little-endian bytes. ProxyServer lists a server per
  // protocol, and the wizard shows only the http entry's host:port.
  registry.setValue(platform::RegRoot::CurrentUser, kSettings, {"ProxyEnable", platform::REG_DWORD_T, {1, 0, 0, 0}});
  registry.setValue(platform::RegRoot::CurrentUser, kSettings,
                    {"ProxyServer", platform::REG_SZ_T,
                     platform::regStringData("ftp=files.example:21;http=proxy.example:3128;https=secure.example:443")});
  // Restarting the wizard goes back to its first step. Two Next clicks then pass the backup step
  // and land on the proxy step.
  wizard.start();
  next.click();
  next.click();
  ASSERT_EQ(current(), "tsProxy");
  EXPECT_EQ(wizard.findChild<QLabel*>(QStringLiteral("lProxyServer"))->text(), QStringLiteral("proxy.example:3128"));
  // Checking the box and moving on stores the proxy in the data folder, split into host and port.
  wizard.findChild<QCheckBox*>(QStringLiteral("cbUseProxy"))->setChecked(true);
  next.click();
  EXPECT_EQ(current(), afterProxy);
  const update::ProxySettings proxy = update::loadProxySettings(data());
  EXPECT_EQ(proxy.host, "proxy.example");
  EXPECT_EQ(proxy.port, "3128");
}

}  // namespace
}  // namespace kv::test
