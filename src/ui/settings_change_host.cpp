#include "ui/settings_change_host.h"

#include <ctime>

#include "core/system_start.h"
#include "ui/actions.h"

namespace kv::ui {
namespace {

constexpr std::string_view kSystemStartGroup = "Automation\\SystemStart\\";
constexpr const char* kEasyModeSetting = "Main\\EasyMode";

}  // namespace

bool SettingsChangeHost::AskYesNo(std::string_view messageKey) {
  return core::asker(session_).ask(core::messageQuestion(std::string(messageKey), core::Buttons::YesNo,
                                                         core::Answer::No)) == core::Answer::Yes;
}

std::optional<int> SettingsChangeHost::AskDelay(const config::DelayDialog&, int current) { return current; }

void SettingsChangeHost::SetEasyMode(bool easy) {
  QWidget& window = *page_.window();
  findAction(window, easy ? "aModeEasy" : "aModeAdvanced")->trigger();
  // Advanced mode asks first; the node shows the mode the window is in.
  core::settings(session_).WriteSetting(kEasyModeSetting, findAction(window, "aModeEasy")->isChecked());
}

void SettingsChangeHost::ApplyAfterChange(const config::SettingsTree& tree) {
  if (!changing_.starts_with(kSystemStartGroup)) return;
  const core::RunEntryPlaces places{core::autostartFolder(),
                                    core::dataFolder(session_) / core::kLogsFolder / core::kRunEntryHistoryFile};
  core::writeRunEntries(tree, core::executable(session_), places, std::time(nullptr));
}

}  // namespace kv::ui
