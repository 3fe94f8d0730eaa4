// Changing the startup list's entries on the target: enable and disable,
// a new command, deletion, and new Run values and startup shortcuts. Every
// change to a hive is backed up into the recovery store first; an entry
// takes its new state only when the change was made.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tools/registry_edit.h"
#include "tools/startup_list.h"

namespace kv::tools {

// The text the program writes into the shortcuts it makes.
inline constexpr std::string_view kStartupLinkDescription = "Startup link created by Tarvex-K&V";

enum class NewRunKind { Run, RunServices, StartupGroup };

struct NewRunEntry {
  // A user hive below HKEY_USERS; empty for all users (the machine).
  std::string userHive;
  NewRunKind kind = NewRunKind::Run;
  std::string name;  // "Name of link:"
  std::string file;  // "Linked file:"
};

// Why `name` cannot be the name of a value or a shortcut file: empty, a
// folder separator, "..", or a character Windows refuses in file names.
// Empty when it can.
std::string LinkNameRefusal(std::string_view name);

class TStartupChanges {
 public:
  TStartupChanges(TStartupList& list, platform::WindowsTarget& target, ToolBackups backups)
      : list_(list), target_(target), backups_(std::move(backups)) {}

  // Enabled makes the entry active, otherwise "Disabled". Run keys move the
  // value (type and data kept) between the key of the old state and that of
  // the new one, writing the new place before the old one goes; a
  // destination that already has that name is left alone and the change
  // refused.
  ToolChange SetEnabled(std::size_t index, bool enabled);
  // Writes the new command in the entry's own place, keeping the value's
  // type; a multi-string keeps its other lines.
  ToolChange ChangeCommand(std::size_t index, const std::string& command);
  // Removes the entry from the target and, when that worked, from the list.
  ToolChange Delete(std::size_t index);
  // A new Run or RunServices value, or a shortcut in the startup folder
  // ("x" appended to the name while that shortcut exists). The list is
  // refreshed afterwards.
  ToolChange Insert(const NewRunEntry& entry);

 private:
  RegistryEdit edit(const TStartupItem& item, std::string_view what);
  ToolChange moveRunValue(TStartupItem& item, TStartupStatus to);
  ToolChange moveNotifyKey(TStartupItem& item, TStartupStatus to);
  ToolChange renameLink(TStartupItem& item, TStartupStatus to);
  // Backs the INI file up, applies `edit` to its text and writes it back;
  // refused when `edit` finds nothing to change.
  ToolChange editIni(const TStartupItem& item,
                     const std::function<std::optional<std::string>(std::string_view text)>& edit);

  TStartupList& list_;
  platform::WindowsTarget& target_;
  ToolBackups backups_;
};

}  // namespace kv::tools
