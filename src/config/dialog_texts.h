// The captions of the standard message-box buttons and the titles of
// message boxes, in the current language ("Dialogs" of a language file).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "config/language_file.h"
#include "config/messages.h"

namespace kv::config {

inline constexpr const char* kDialogsSection = "Dialogs";

// The keys with their English texts.
std::span<const MessageEntry> dialogDefaults();
// The current text of `key`; the English one when the language lacks it,
// empty for a key that is not one of the defaults.
std::string dialogText(std::string_view key);
// Replaces the current translation; an empty map means English.
void setDialogTranslation(LanguageTexts translation);

}  // namespace kv::config
