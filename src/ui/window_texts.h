// The texts of a window's widgets, menus and actions as a language file
// holds them: one section per named container chain (the form's name, then
// the names of the named objects above the control, joined by "."), the
// control's object name as key, and "<name>.Hint" and "<name>.Items" for
// its tooltip and its list lines (column captions, tab texts).
#pragma once

#include <QWidget>

#include "config/ini_file.h"
#include "config/language_file.h"

namespace kv::ui {

// A dynamic property of a read-only text view whose whole HTML is a caption
// of the program (an information page), not content it shows: the HTML as
// set, which is what a language file holds for it.
inline constexpr const char* kTranslatedHtml = "translatedHtml";
inline constexpr const char* kFormsSection = "Forms";

// Writes the current texts of `form` and everything below it into `ini`.
void saveWindowTexts(const QWidget& form, config::IniFile& ini);
// Replaces the texts that `language` gives; the others stay as they are.
void applyWindowTexts(QWidget& form, const config::LanguageFile& language);

}  // namespace kv::ui
