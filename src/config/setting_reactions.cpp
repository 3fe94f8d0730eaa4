/*
 * Reacts when the user toggles a node in the settings tree. OnSettingChangedByUser finds the node
 * and runs each kReactions entry whose key name, parent key name and checked condition match. It
 * then updates the screen-reader caption, lets the host apply the change and, when "Main\AutoSave"
 * is on, saves the settings. Each reaction, the apply step and the save run inside attempt, so one
 * exception does not stop the others; their messages are joined into the returned string.
 */
#include "config/setting_reactions.h"

#include <array>
#include <exception>

namespace kv::config {

namespace {

struct Change {
  SettingChangeContext& c;
  const std::string path;
  // A setting that is missing reads as unchecked.
  bool checked() const { return c.tree.ReadSetting(path, false); }
  void set(bool value) const { c.tree.WriteSetting(path, value); }
};

void easyMode(const Change& ch) { ch.c.host.SetEasyMode(ch.checked()); }

// The executable's path is written under an empty key name and an empty value name, in user scope.
void autoSave(const Change& ch) { ch.c.config.WriteString("", "", ConfigScope::User, ch.c.executable.string()); }

void oneProcessor(const Change& ch) { ch.c.host.SetOneProcessor(ch.checked()); }

void blindUser(const Change& ch) { ch.c.host.SetBlindUser(ch.checked()); }

// An answer of No unchecks the node.
void askOrClear(const Change& ch, std::string_view messageKey) {
  if (!ch.c.host.AskYesNo(messageKey)) ch.set(false);
}

void updateWarning(const Change& ch) {
  // During startup no question is asked, and the node stays checked.
  if (!ch.c.inStartup) askOrClear(ch, "UpdateWarning");
}

void betaWarning(const Change& ch) { askOrClear(ch, "WarningBetaUpdates"); }

void waitPrograms(const Change& ch) {
  if (!ch.c.host.EditWaitPrograms()) ch.set(false);
}

void proxy(const Change& ch) {
  if (!ch.c.host.EditProxy()) ch.set(false);
}

// A delay stored in the product key; Cancel clears the node.
void delay(const Change& ch, const DelayDialog& dialog, const char* valueName, int defaultValue) {
  // If the user cancels, the node is unchecked and the stored delay is left unchanged.
  const int current = ch.c.config.ReadIntegerDefault("", valueName, defaultValue);
  const auto chosen = ch.c.host.AskDelay(dialog, current);
  if (!chosen) {
    ch.set(false);
    return;
  }
  ch.c.config.WriteInteger("", valueName, ConfigScope::User, *chosen);
}

void waitStart(const Change& ch) {
  delay(ch, {"DialogTitleWaitDelayStart", 1, 5, "StrDelay", "StrMinutes"}, "WaitStartDelay", 3);
}

void waitMore(const Change& ch) {
  delay(ch, {"DialogTitleWaitDelayFound", 1, 60, "StrDelay", "StrSeconds"}, "WaitMoreDelay", 10);
}

void recoveryAged(const Change& ch) {
  // The node is checked before the dialog opens, whichever way the user toggled it, since this
  // entry does not require the node to be checked.
  ch.set(true);
  const int current = ch.c.config.ReadIntegerDefault("", "RecoveryAged", 30);
  const auto chosen = ch.c.host.AskDelay({"DialogRecoveryAged", 7, 90, "RecoveryAgeBefore", "RecoveryAgeAfter"}, current);
  if (!chosen) {
    ch.set(false);
    return;
  }
  ch.c.config.WriteInteger("", "RecoveryAged", ConfigScope::User, *chosen);
  std::string caption = ch.c.tree.SettingCaption(ch.path);
  const std::size_t colon = caption.find(':');
  // The caption is cut after its first colon, or a colon is added if it has none. With 45 chosen,
  // "Remove after: 30" and "Remove after" both become "Remove after: 45".
  caption = colon == std::string::npos ? caption + ":" : caption.substr(0, colon + 1);
  ch.c.tree.SetCaption(ch.path, caption + " " + std::to_string(*chosen));
}

// The dialogs set the nodes on OK; Cancel puts the user's change back.
void alertSounds(const Change& ch) {
  // This reads the node's current state and writes its opposite.
  if (!ch.c.host.EditAlertSounds(ch.c.tree)) ch.set(!ch.checked());
}

void viewers(const Change& ch) {
  if (!ch.c.host.EditViewers(ch.c.tree)) ch.set(!ch.checked());
}

struct Reaction {
  std::string_view keyName;
  std::string_view parentKeyName;  // empty: any parent
  bool onlyWhenChecked;
  void (*run)(const Change&);
};

// Matching entries run in table order. An entry with an empty parent name matches the key under
// any parent.
constexpr Reaction kReactions[] = {
    {"EasyMode", "", false, easyMode},
    {"AutoSave", "", true, autoSave},
    {"ApplicationOneCPU", "", false, oneProcessor},
    {"AutoCheck", "WebUpdate", true, updateWarning},
    {"RecoveryAged", "Main", false, recoveryAged},
    {"BlindUser", "Look", false, blindUser},
    {"WaitPrograms", "", true, waitPrograms},
    {"WaitStart", "", true, waitStart},
    {"WaitMore", "", true, waitMore},
    {"AlertSpyFound", "", false, alertSounds},
    {"AlertNothingFound", "", false, alertSounds},
    {"CheckBetas", "", true, betaWarning},
    {"UseProxy", "", true, proxy},
    {"HelperUseFiles", "", false, viewers},
    {"HelperUseFolders", "", false, viewers},
    {"HelperUseRegistry", "", false, viewers},
};

constexpr std::array<std::string_view, 2> kScreenReaderEndings = {" | ON", " | OFF"};

}  // namespace

// Any existing ending is stripped before the new one is added, so "X | ON" becomes "X | OFF" when
// the node is unchecked.
std::string screenReaderCaption(std::string_view caption, bool checked) {
  for (std::string_view ending : kScreenReaderEndings) {
    if (caption.ends_with(ending)) caption.remove_suffix(ending.size());
  }
  return std::string(caption) + std::string(kScreenReaderEndings[checked ? 0 : 1]);
}

std::string OnSettingChangedByUser(SettingChangeContext& context, std::string_view path) {
  const SettingNode* node = context.tree.Find(path);
  // For an unknown path nothing runs, nothing is saved and no problems are reported.
  if (!node) return {};
  const Change change{context, std::string(path)};
  const std::string keyName = node->keyName;
  // A top-level node has an empty parent name, so it never matches an entry that names a parent.
  const std::string parentKeyName = node->parent ? node->parent->keyName : std::string();
  std::string problems;
  const auto attempt = [&](const auto& step) {
    try {
      step();
    } catch (const std::exception& e) {
      problems += std::string(problems.empty() ? "" : "; ") + "Settings: " + e.what();
    }
  };
  for (const Reaction& reaction : kReactions) {
    if (reaction.keyName != keyName) continue;
    if (!reaction.parentKeyName.empty() && reaction.parentKeyName != parentKeyName) continue;
    // The checked state is read again for each entry, so a reaction that cleared the node stops
    // later entries that require it to be checked.
    if (reaction.onlyWhenChecked && !change.checked()) continue;
    attempt([&] { reaction.run(change); });
  }
  if (context.host.ScreenReader()) {
    context.tree.SetCaption(path, screenReaderCaption(context.tree.SettingCaption(path), change.checked()));
  }
  attempt([&] { context.host.ApplyAfterChange(context.tree); });
  // Read after the reactions have run; a missing AutoSave setting counts as on.
  if (context.tree.ReadSetting("Main\\AutoSave", true)) {
    attempt([&] { context.tree.SaveSettings(context.configurationFile); });
  }
  return problems;
}

}  // namespace kv::config
