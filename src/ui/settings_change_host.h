// What the settings page does for the reactions to a change of the tree:
// questions through the session's asker, the modes through the window's
// actions, the system-start entry on the host.
#pragma once

#include <QWidget>
#include <string>

#include "config/setting_reactions.h"
#include "core/session_operations.h"

namespace kv::ui {

class SettingsChangeHost final : public config::SettingChangeHost {
 public:
  // `page` finds the window whose mode actions it triggers.
  SettingsChangeHost(core::Session& session, QWidget& page) : session_(session), page_(page) {}

  // The path of the node the user is changing, set before its reactions run.
  void changing(std::string path) { changing_ = std::move(path); }

  bool ScreenReader() const override { return core::runMode(session_).BlindUser; }
  bool AskYesNo(std::string_view messageKey) override;
  std::optional<int> AskDelay(const config::DelayDialog& dialog, int current) override;
  // The list is saved with the other exclusion lists.
  bool EditWaitPrograms() override;
  // Both boxes into the tree, the sound files into the product key.
  bool EditAlertSounds(config::SettingsTree& tree) override;
  // The three boxes into the tree, the programs into the user's settings
  // file.
  bool EditViewers(config::SettingsTree& tree) override;
  // Into the data folder's private proxy file.
  bool EditProxy() override;
  void SetEasyMode(bool easy) override;
  void SetBlindUser(bool on) override { core::setBlindUser(session_, on); }
  void SetOneProcessor(bool on) override { core::setOneProcessor(session_, on); }
  // Rewrites the system-start entry when a setting of it changed.
  void ApplyAfterChange(const config::SettingsTree& tree) override;

 private:
  core::Session& session_;
  QWidget& page_;
  std::string changing_;
};

}  // namespace kv::ui
