/*
 * Implements the translator: it lists the language files in its folder and loads one into
 * current_. It then pushes that file's messages into the message table and its texts into every
 * registered form still alive, and signals the change. Writing the English file merges the
 * existing file with the built-in messages and each form's present texts.
 */
#include "ui/app_translator.h"

#include <exception>

#include "ui/window_texts.h"

namespace kv::ui {
namespace fs = std::filesystem;

TAppTranslator::TAppTranslator(fs::path folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {
  reloadLanguageList();
}

void TAppTranslator::reloadLanguageList() { languages_ = config::installedLanguages(folder_); }

std::string TAppTranslator::languageName() const {
  // An empty file path means no language file was loaded, which is the built-in English state.
  return current_.file().empty() ? config::kEnglishLanguage : current_.name();
}

void TAppTranslator::addForm(QWidget& form) {
  forms_.emplace_back(&form);
  // While English is in use there is nothing to apply; the form already shows its built-in texts.
  if (!current_.file().empty()) applyWindowTexts(form, current_);
}

bool TAppTranslator::loadLanguage(std::string_view name) {
  const fs::path file = config::languageFilePath(folder_, name);
  std::error_code ec;
  // This check comes before reading, so a missing file returns false with current_ untouched.
  if (!fs::is_regular_file(file, ec)) return false;
  try {
    current_ = config::readLanguageFile(file);
  } catch (const config::IniReadError&) {
    return false;
  }
  config::applyLanguageMessages(current_);
  // Forms destroyed since they were registered are now null QPointers; they are dropped before
  // texts are applied.
  std::erase_if(forms_, [](const QPointer<QWidget>& form) { return form.isNull(); });
  for (const QPointer<QWidget>& form : forms_) applyWindowTexts(*form, current_);
  emit languageChanged();
  return true;
}

std::string TAppTranslator::writeEnglishFile() const {
  const fs::path file = config::languageFilePath(folder_, config::kEnglishLanguage);
  try {
    std::error_code ec;
    config::IniFile ini = fs::exists(file, ec) ? config::readLanguageFile(file).ini() : config::IniFile();
    config::writeEnglishMessages(ini);
    for (const QPointer<QWidget>& form : forms_)
      if (form) saveWindowTexts(*form, ini);
    config::saveLanguageFile(file, std::move(ini));
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

std::string chosenLanguage(const config::TVELConfigManager& config) {
  std::string name;
  // A stored empty name is treated like no name at all.
  if (!config.ReadString("", config::kLanguageValue, name) || name.empty()) return config::kEnglishLanguage;
  return name;
}

void storeChosenLanguage(config::TVELConfigManager& config, std::string_view name) {
  try {
    config.WriteString("", config::kLanguageValue, config::ConfigScope::User, name);
  } catch (const std::exception&) {
    // The language is in use now; only the next start will not know it.
  }
}

}  // namespace kv::ui
