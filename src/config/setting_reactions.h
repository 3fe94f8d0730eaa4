// What a change of the settings tree by the user does at once: reactions
// chosen by the changed node's key name (a table), then the steps that
// follow every change. Dialogs, links and the system-start entry belong to
// the window and start-up code, which serve them through the host.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_manager.h"
#include "config/settings_tree.h"

namespace kv::config {

// A dialog asking for a number of minutes, seconds or days; texts are
// message keys.
struct DelayDialog {
  std::string_view title;
  int minimum;
  int maximum;
  std::string_view label;
  std::string_view unit;
};

class SettingChangeHost {
 public:
  virtual ~SettingChangeHost() = default;
  virtual bool ScreenReader() const = 0;
  virtual bool AskYesNo(std::string_view messageKey) = 0;
  // nullopt when cancelled.
  virtual std::optional<int> AskDelay(const DelayDialog& dialog, int current) = 0;
  // Each false when cancelled. The alert-sound and viewer dialogs set their
  // nodes in the tree themselves on OK.
  virtual bool EditWaitPrograms() = 0;
  virtual bool EditAlertSounds(SettingsTree& tree) = 0;
  virtual bool EditViewers(SettingsTree& tree) = 0;
  virtual bool EditProxy() = 0;
  // Checked: the default mode; unchecked: the advanced mode, which asks
  // "WarningAdvanced" first.
  virtual void SetEasyMode(bool easy) = 0;
  virtual void SetBlindUser(bool on) = 0;
  // The first processor only, or the mask the process had at start.
  virtual void SetOneProcessor(bool on) = 0;
  // Expert buttons, the "Installation" links and the system-start entries.
  virtual void ApplyAfterChange(const SettingsTree& tree) = 0;
};

struct SettingChangeContext {
  SettingsTree& tree;
  TVELConfigManager& config;
  SettingChangeHost& host;
  std::filesystem::path executable;
  std::filesystem::path configurationFile;  // the data folder's "Configuration.ini"
  bool inStartup = false;
};

// Runs the reactions for the node at `path` after the user changed it.
// Returns what failed (a registry write, a save), for the log; empty when all
// went well. A failed step does not stop the ones after it.
std::string OnSettingChangedByUser(SettingChangeContext& context, std::string_view path);

// "Caption | ON" or "Caption | OFF", an earlier such ending replaced.
std::string screenReaderCaption(std::string_view caption, bool checked);

}  // namespace kv::config
