/*
 * Carries out the settings reactions for the settings page. These are yes/no and delay questions,
 * dialogs that edit the wait list, alert sounds, helper programs and proxy, the mode switch and
 * the system-start entries. Each Edit method returns true only when its dialog was accepted and
 * the result was stored. changing() must be called before the reactions run, because
 * ApplyAfterChange acts only on the path stored there.
 */
#include "ui/settings_change_host.h"

#include <ctime>

#include "core/launch_plan.h"
#include "core/system_start.h"
#include "ui/actions.h"
#include "ui/checked_files_dialog.h"
#include "ui/delay_dialog.h"
#include "ui/proxy_dialog.h"
#include "ui/wait_programs_dialog.h"

namespace kv::ui {
namespace {

constexpr std::string_view kSystemStartGroup = "Automation\\SystemStart\\";
constexpr const char* kEasyModeSetting = "Main\\EasyMode";
constexpr const char* kSpyFoundSetting = "Main\\AlertSounds\\AlertSpyFound";
constexpr const char* kNothingFoundSetting = "Main\\AlertSounds\\AlertNothingFound";

}  // namespace

bool SettingsChangeHost::AskYesNo(std::string_view messageKey) {
  // The default answer is No, so a dismissed question counts as a refusal.
  return core::asker(session_).ask(core::messageQuestion(std::string(messageKey), core::Buttons::YesNo,
                                                         core::Answer::No)) == core::Answer::Yes;
}

std::optional<int> SettingsChangeHost::AskDelay(const config::DelayDialog& dialog, int current) {
  TDelayDialog ask(dialog, current, &page_);
  // The result of exec is not checked. Whatever chosen() returns is the answer.
  ask.exec();
  return ask.chosen();
}

bool SettingsChangeHost::EditWaitPrograms() {
  // This is a reference into the session's list, so the assignment below replaces the stored list
  // in place.
  std::vector<std::string>& programs = core::exclusionList(session_, rules::ExclusionFile::WaitFor);
  TWaitProgramsDialog dialog(programs, &page_);
  if (dialog.exec() != QDialog::Accepted) return false;
  programs = dialog.programs();
  return true;
}

bool SettingsChangeHost::EditAlertSounds(config::SettingsTree& tree) {
  config::TVELConfigManager& product = core::productConfig(session_);
  TCheckedFilesDialog dialog(
      "formAlertSounds", QStringLiteral("Alert sounds"),
      {{"AlertSpyFound", tree.SettingCaption(kSpyFoundSetting), tree.ReadSetting(kSpyFoundSetting, false),
        product.ReadStringDefault("", "WaveAlertFile", "")},
       {"AlertNothingFound", tree.SettingCaption(kNothingFoundSetting), tree.ReadSetting(kNothingFoundSetting, false),
        product.ReadStringDefault("", "WaveCleanSoundFile", "")}},
      core::asker(session_), &page_);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The rows come back in the order they were given: row 0 is the spy-found sound and row 1 the
  // nothing-found sound. A rejected dialog returns before they are read.
  const std::vector<CheckedFileRow> rows = dialog.rows();
  tree.WriteSetting(kSpyFoundSetting, rows[0].checked);
  tree.WriteSetting(kNothingFoundSetting, rows[1].checked);
  // The sound file paths go into the product configuration's user scope, while the two flags go
  // into the settings tree.
  product.WriteString("", "WaveAlertFile", config::ConfigScope::User, rows[0].file);
  product.WriteString("", "WaveCleanSoundFile", config::ConfigScope::User, rows[1].file);
  return true;
}

bool SettingsChangeHost::EditViewers(config::SettingsTree& tree) {
  const core::HelperPrograms stored = core::readHelperPrograms(session_);
  TCheckedFilesDialog dialog(
      "formViewers", QStringLiteral("Your own programs"),
      {{"ViewerFiles", tree.SettingCaption(core::kFilesViewerSetting), stored.useFiles, stored.files.string()},
       {"ViewerFolders", tree.SettingCaption(core::kFoldersViewerSetting), stored.useFolders, stored.folders.string()},
       {"ViewerRegistry", tree.SettingCaption(core::kRegistryViewerSetting), stored.useRegistry,
        stored.registry.string()}},
      core::asker(session_), &page_);
  if (dialog.exec() != QDialog::Accepted) return false;
  const std::vector<CheckedFileRow> rows = dialog.rows();
  // Rows 0, 1 and 2 are files, folders and registry, in the order the dialog was built above.
  core::HelperPrograms chosen;
  chosen.useFiles = rows[0].checked;
  chosen.files = rows[0].file;
  chosen.useFolders = rows[1].checked;
  chosen.folders = rows[1].file;
  chosen.useRegistry = rows[2].checked;
  chosen.registry = rows[2].file;
  core::writeHelperPrograms(session_, chosen);
  return true;
}

bool SettingsChangeHost::EditProxy() {
  const std::filesystem::path data = core::dataFolder(session_);
  update::ProxySettings stored;
  try {
    // If loading fails, the dialog opens with default-constructed settings after the warning.
    stored = update::loadProxySettings(data);
  } catch (const std::exception& e) {
    // A file others could read is replaced by what the user enters now.
    core::asker(session_).tell(e.what(), core::Severity::Warning);
  }
  TProxyDialog dialog(stored, &page_);
  if (dialog.exec() != QDialog::Accepted) return false;
  try {
    update::saveProxySettings(data, dialog.proxy());
  } catch (const std::exception& e) {
    core::asker(session_).tell(e.what(), core::Severity::Error);
    // Returning false means the proxy change is not counted as stored.
    return false;
  }
  return true;
}

void SettingsChangeHost::SetEasyMode(bool easy) {
  QWidget& window = *page_.window();
  // For example, choosing advanced mode and refusing its question leaves aModeEasy checked, so
  // true is written back to the node.
  findAction(window, easy ? "aModeEasy" : "aModeAdvanced")->trigger();
  // Advanced mode asks first; the node shows the mode the window is in.
  core::settings(session_).WriteSetting(kEasyModeSetting, findAction(window, "aModeEasy")->isChecked());
}

void SettingsChangeHost::ApplyAfterChange(const config::SettingsTree& tree) {
  // Only paths under the system-start group rewrite the entries. A change of "Main\\EasyMode", for
  // example, returns here.
  if (!changing_.starts_with(kSystemStartGroup)) return;
  const core::RunEntryPlaces places{core::autostartFolder(),
                                    core::dataFolder(session_) / core::kLogsFolder / core::kRunEntryHistoryFile};
  // The entries are rewritten with the current time and with the history file in the logs folder.
  core::writeRunEntries(tree, core::executable(session_), places, std::time(nullptr));
}

}  // namespace kv::ui
