/*
 * Asks for the administrator's password in a masked input dialog when the settings are entered,
 * and tells the user when entry is refused.
 */
#include "ui/settings_password_gate.h"

#include <QInputDialog>
#include <QLineEdit>

#include "config/messages.h"
#include "core/session_operations.h"

namespace kv::ui {

bool settingsUnlocked(QWidget* parent, core::Session& session) {
  // Returning nullopt for a cancelled dialog lets EnterSettings tell a cancel apart from an empty
  // password.
  const auto prompt = [parent]() -> std::optional<std::string> {
    bool entered = false;
    const QString text = QInputDialog::getText(
        parent, QString::fromStdString(config::Message("PasswordDialogTitle")),
        QString::fromStdString(config::Message("PasswordDialogPrompt")), QLineEdit::Password, {}, &entered);
    if (!entered) return std::nullopt;
    return text.toStdString();
  };
  const config::SettingsEntry entry = config::EnterSettings(session.administrator.password, prompt);
  if (entry == config::SettingsEntry::Refused)
    core::asker(session).tell(config::Message("PasswordDialogLocked"), core::Severity::Error);
  return entry == config::SettingsEntry::Open;
}

}  // namespace kv::ui
