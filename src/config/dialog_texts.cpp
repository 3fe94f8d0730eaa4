#include "config/dialog_texts.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <shared_mutex>

namespace kv::config {
namespace {

constexpr std::array<MessageEntry, 16> kDialogTexts{{
    {"ButtonYes", "&Yes"},
    {"ButtonNo", "&No"},
    {"ButtonOK", "OK"},
    {"ButtonCancel", "Cancel"},
    {"ButtonAbort", "&Abort"},
    {"ButtonRetry", "&Retry"},
    {"ButtonIgnore", "&Ignore"},
    {"ButtonAll", "&All"},
    {"ButtonNoToAll", "N&o to all"},
    {"ButtonYesToAll", "Yes to &all"},
    {"ButtonHelp", "&Help"},
    {"DialogTitleWarning", "Warning"},
    {"DialogTitleError", "Error"},
    {"DialogTitleInformation", "Information"},
    {"DialogTitleConfirmation", "Confirmation"},
    {"DialogTitleCustom", "Custom"},
}};

std::shared_mutex translationMutex;
LanguageTexts currentTranslation;

}  // namespace

std::span<const MessageEntry> dialogDefaults() { return kDialogTexts; }

std::string dialogText(std::string_view key) {
  const auto entry = std::find_if(kDialogTexts.begin(), kDialogTexts.end(),
                                  [key](const MessageEntry& e) { return e.key == key; });
  if (entry == kDialogTexts.end()) return {};
  std::shared_lock lock(translationMutex);
  const auto found = currentTranslation.find(key);
  return found != currentTranslation.end() ? found->second : std::string(entry->english);
}

void setDialogTranslation(LanguageTexts translation) {
  std::unique_lock lock(translationMutex);
  currentTranslation = std::move(translation);
}

}  // namespace kv::config
