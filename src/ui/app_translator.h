// The one translator of the window program: the installed languages, the
// language in use, and rewriting every registered form and the message
// table when another language is chosen.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_manager.h"
#include "config/language_file.h"

namespace kv::ui {

class TAppTranslator : public QObject {
  Q_OBJECT
 public:
  // `folder`: where the language files are (the program folder's Languages).
  explicit TAppTranslator(std::filesystem::path folder, QObject* parent = nullptr);

  const std::filesystem::path& folder() const { return folder_; }
  // The readable language files of the folder, by file name.
  const std::vector<config::LanguageFile>& languages() const { return languages_; }
  void reloadLanguageList();
  // "English" until another language is loaded.
  std::string languageName() const;
  const config::LanguageFile& current() const { return current_; }

  // A form whose texts follow the language from now on; it takes the
  // current language's texts at once.
  void addForm(QWidget& form);
  // Loads `name`'s file: its messages and the texts of every form. False,
  // and nothing changes, when there is no such file or it cannot be read.
  bool loadLanguage(std::string_view name);
  // Writes the English language file into the folder from the forms' current
  // texts, which must be the built-in English ones, and the message table;
  // what the file held before and the forms do not name is kept. Returns the
  // error's text, empty on success.
  std::string writeEnglishFile() const;

 signals:
  // After a language was loaded: texts composed at run time are built again.
  void languageChanged();

 private:
  std::filesystem::path folder_;
  std::vector<config::LanguageFile> languages_;
  config::LanguageFile current_;
  std::vector<QPointer<QWidget>> forms_;
};

// The chosen language's name from the product key; "English" when none is
// stored or it cannot be read.
std::string chosenLanguage(const config::TVELConfigManager& config);
void storeChosenLanguage(config::TVELConfigManager& config, std::string_view name);

}  // namespace kv::ui
