/*
 * Carries out the edits on startup entries of the list: switching entries on and off, changing
 * their command, deleting them and adding new ones. Each edit picks its way of working by the
 * entry's location. Registry entries go through a RegistryEdit with its refusal check, backup and
 * commit. INI entries go through editIni, which reads the file, edits the text, backs the file up
 * and replaces it. Startup-folder links are renamed, rewritten or deleted as files. After a
 * successful edit, the in-memory item is brought in line (Status, Temp, Value, CommandLine),
 * removed, or the whole list refreshed, so later edits find the entry where it now is.
 */
#include "tools/startup_changes.h"

#include "fix/backup_item.h"
#include "platform/shell_link.h"
#include "tools/ini_lines.h"
#include "platform/text_codec.h"
#include "scan/shell_folders.h"

namespace kv::tools {
namespace {

using platform::RegRoot;
using platform::RegValue;
using enum TStartupLocation;
using enum TStartupStatus;

constexpr std::string_view kDisabledLinkSuffix = ".disabled";

RegistryPlace placeOf(const TStartupItem& item, std::string key) { return {item.RegRoot, std::move(key), item.View}; }

// The run key without the suffix of the entry's state.
std::string runKeyBase(const TStartupItem& item) {
  // Temp is the run key followed by the suffix of the current status, so cutting that suffix's
  // length off the end leaves the base key. Adding another status's suffix then gives that
  // status's key.
  const std::string_view suffix = StatusSuffix(item.Status);
  return item.Temp.substr(0, item.Temp.size() - suffix.size());
}

RegValue withCommand(const RegValue& old, const std::string& command) {
  RegValue out = old;
  // For a multi-string only the first line is replaced and the other lines are kept; an empty list
  // gets the command as its only line.
  if (old.type == platform::REG_MULTI_SZ_T) {
    std::vector<std::string> lines = platform::regDataAsMultiString(old.data);
    if (lines.empty())
      lines.push_back(command);
    else
      lines.front() = command;
    out.data = platform::regMultiStringData(lines);
  } else {
    // An expandable string keeps its type, so environment references still expand; any other
    // non-multi type is written as a plain string.
    if (old.type != platform::REG_EXPAND_SZ_T) out.type = platform::REG_SZ_T;
    out.data = platform::regStringData(command);
  }
  return out;
}

// Relies on the enum order: every location from slLocalWinLogonNotify onwards counts as fixed.
bool isFixedPlace(TStartupLocation location) { return location >= slLocalWinLogonNotify; }

}  // namespace

// An empty result means the name is accepted. Any ".." inside the name, as in "a..b", is refused,
// and so are separators, control characters, the characters reserved in Windows file names and a
// trailing blank or dot.
std::string LinkNameRefusal(std::string_view name) {
  if (name.empty()) return "the name of the link is empty";
  if (name == "." || name == ".." || name.find("..") != std::string_view::npos)
    return "the name of the link must not hold \"..\"";
  for (const char c : name) {
    if (c == '\\' || c == '/') return "the name of the link must not hold a folder separator";
    if (static_cast<unsigned char>(c) < 32 || std::string_view(":*?\"<>|").find(c) != std::string_view::npos)
      return std::string("the name of the link must not hold '") + c + "'";
  }
  if (name.back() == ' ' || name.back() == '.') return "the name of the link must not end in a blank or a dot";
  return {};
}

RegistryEdit TStartupChanges::edit(const TStartupItem& item, std::string_view what) {
  // The product text, such as "Enabling " followed by the entry's name, names the backup archive.
  return RegistryEdit(target_, backups_, std::string(what) + " " + item.DisplayName());
}

ToolChange TStartupChanges::SetEnabled(std::size_t index, bool enabled) {
  TStartupItem& item = list_[index];
  // Asking for the state the entry is already in succeeds without touching anything.
  if (item.IsActive() == enabled) return {true, {}, {}};
  const TStartupStatus to = enabled ? ssActive : ssDisabled1;
  if (item.IsRunKey()) {
    // Run-key entries not switched off inside their own key are moved between the run key and its
    // disabled form.
    if (item.Status != ssDisabled3) return moveRunValue(item, to);
    // Switched off inside the Run key itself: the command without "; " goes
    // back into the same value.
    RegistryEdit change = edit(item, "Enabling");
    const RegistryPlace place = placeOf(item, item.Temp);
    // The value is read before anything else; its type is kept when the command is written back.
    const auto old = change.Registry().value(place.root, place.key, item.Value, place.view);
    if (!old) return ToolChange::Refused(item.Value + " is no longer in " + item.Temp);
    if (auto why = change.WriteRefusal(place); !why.empty()) return ToolChange::Refused(why);
    if (!change.Backup(place, &item.Value, "Startup entry")) return change.Result();
    ToolChange result = change.Commit(
        [&] { change.Registry().setValue(place.root, place.key, withCommand(*old, item.CommandLine), place.view); });
    if (result.done) item.Status = ssActive;
    return result;
  }
  if (const IniPlace* ini = IniPlaceOf(item.Location)) {
    // The INI key is renamed to the location's key name plus the suffix of the new state.
    const std::string key = std::string(ini->key) + std::string(StatusSuffix(to));
    ToolChange result = editIni(item, [&](std::string_view text) {
      return RenameIniKey(text, ini->section, item.Value, key);
    });
    if (result.done) {
      item.Status = to;
      // Value takes the new key name, so that later edits of this entry find it in the file.
      item.Value = key;
    }
    return result;
  }
  switch (item.Location) {
    case slLocalStartup:
    case slUserStartup:
      return renameLink(item, to);
    case slLocalWinLogonNotify:
      return moveNotifyKey(item, to);
    case slDisabledStartup:
      return ToolChange::Refused("the disabled-startup store is switched back by the configuration tool of a running "
                                 "Windows; here its entries can only be deleted");
    default:
      return ToolChange::Refused(std::string(LocationString(item.Location)) + " has no disabled state");
  }
}

ToolChange TStartupChanges::moveRunValue(TStartupItem& item, TStartupStatus to) {
  RegistryEdit change = edit(item, to == ssActive ? "Enabling" : "Disabling");
  platform::Registry& registry = change.Registry();
  const RegistryPlace from = placeOf(item, item.Temp);
  // The destination is the base run key plus the suffix of the new status.
  const RegistryPlace dest = placeOf(item, runKeyBase(item) + std::string(StatusSuffix(to)));
  const auto value = registry.value(from.root, from.key, item.Value, from.view);
  if (!value) return ToolChange::Refused(item.Value + " is no longer in " + from.key);
  // A value of the same name at the destination is refused rather than overwritten.
  if (registry.value(dest.root, dest.key, item.Value, dest.view))
    return ToolChange::Refused(dest.key + " already has a value " + item.Value + "; nothing was moved");
  // Both hives are checked, since the value is written to one and deleted from the other.
  for (const RegistryPlace& place : {from, dest})
    if (auto why = change.WriteRefusal(place); !why.empty()) return ToolChange::Refused(why);
  // Only the source value is backed up, because the destination was just shown to have no value of
  // that name.
  if (!change.Backup(from, &item.Value, "Startup entry")) return change.Result();
  ToolChange result = change.Commit([&] {
    // Writing before deleting means a throw from the write leaves the source value in place.
    registry.setValue(dest.root, dest.key, *value, dest.view);
    registry.deleteValue(from.root, from.key, item.Value, from.view);
  });
  if (result.done) {
    item.Status = to;
    item.Temp = dest.key;
  }
  return result;
}

ToolChange TStartupChanges::moveNotifyKey(TStartupItem& item, TStartupStatus to) {
  RegistryEdit change = edit(item, to == ssActive ? "Enabling" : "Disabling");
  // Temp is the prefix, then the notify key name of the current state, then "\" and Value. Cutting
  // at the last backslash and then cutting off the current state's key name leaves the prefix.
  const std::string parent = item.Temp.substr(0, item.Temp.rfind('\\'));
  const std::string prefix = parent.substr(0, parent.size() - (item.Status == ssActive ? kNotifyKey.size()
                                                                                      : kNotifyDisabledKey.size()));
  const RegistryPlace dest =
      placeOf(item, prefix + std::string(to == ssActive ? kNotifyKey : kNotifyDisabledKey) + "\\" + item.Value);
  // MoveKey checks that the key exists and the destination doesn't, checks the hive, backs up and
  // commits.
  ToolChange result = change.MoveKey(placeOf(item, item.Temp), dest, "Startup entry");
  if (result.done) {
    item.Status = to;
    item.Temp = dest.key;
  }
  return result;
}

ToolChange TStartupChanges::renameLink(TStartupItem& item, TStartupStatus to) {
  const platform::FileOps files(target_.drives());
  // Temp is the folder and Value the link's file name; a switched-off link carries the ".disabled"
  // suffix after its own name.
  const std::string active = item.Temp + item.Value;
  const std::string disabled = active + std::string(kDisabledLinkSuffix);
  const bool enabling = to == ssActive;
  // Enabling renames the disabled name back to the active one; disabling renames the other way.
  const auto moved = files.move(enabling ? disabled : active, enabling ? active : disabled);
  if (!moved) return ToolChange::Refused(moved.error().message());
  item.Status = to;
  return {true, {}, {}};
}

ToolChange TStartupChanges::editIni(const TStartupItem& item,
                                    const std::function<std::optional<std::string>(std::string_view text)>& edit) {
  const platform::FileOps files(target_.drives());
  const auto bytes = files.readFile(item.Temp);
  if (!bytes) return ToolChange::Refused(bytes.error().message());
  // The callback gets the file's bytes as text and returns nullopt when the key is missing or the
  // new key name already exists.
  const auto edited = edit(std::string_view(reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size()));
  if (!edited) return ToolChange::Refused(item.Temp + " has no key " + item.Value + " to change, or has the new one");
  // The volume is checked only after the edit has been worked out and before any backup is
  // written.
  if (!target_.volumeRefusal().empty()) return ToolChange::Refused(target_.volumeRefusal());
  fix::TBackupItem backup(target_, fix::TBackupItemKind::File, backups_.folder, "Changing " + item.DisplayName(),
                          "Startup entry", backups_.password);
  backup.Path = item.Temp;
  const auto archive = backup.Backup();
  // As in RegistryEdit::Backup, the failure text decides and the archive path does not.
  if (!backup.Failure().empty())
    return ToolChange::Refused("no backup could be made, nothing was changed: " + backup.Failure());
  const auto written = files.replaceFile(item.Temp, *edited);
  // done follows the file replacement, and the archive is recorded whether or not the replacement
  // worked.
  ToolChange result{written.ok(), written.ok() ? std::string() : written.error().message(), {}};
  if (!archive.empty()) result.backups.push_back(archive);
  return result;
}

ToolChange TStartupChanges::ChangeCommand(std::size_t index, const std::string& command) {
  TStartupItem& item = list_[index];
  if (item.Location == slLocalStartup || item.Location == slUserStartup) {
    const platform::FileOps files(target_.drives());
    // The link is addressed by the name it has on disk in its current state.
    const std::string path = item.Temp + item.Value + (item.IsActive() ? "" : std::string(kDisabledLinkSuffix));
    auto link = platform::readShellLinkFile(files, path, target_.ansiCodePage());
    if (!link) return ToolChange::Refused(path + " is no shortcut that can be read");
    link->target = command;
    const auto written = platform::writeShellLinkFile(files, path, *link, target_.ansiCodePage());
    if (!written) return ToolChange::Refused(written.error().message());
    item.CommandLine = command;
    return {true, {}, {}};
  }
  if (const IniPlace* ini = IniPlaceOf(item.Location)) {
    // The INI file takes the command in the target's ANSI code page, while CommandLine keeps the
    // UTF-8 text.
    const std::string ansi = platform::utf8ToAnsi(command, target_.ansiCodePage());
    ToolChange result = editIni(item, [&](std::string_view text) {
      return SetIniValue(text, ini->section, item.Value, ansi);
    });
    if (result.done) item.CommandLine = command;
    return result;
  }
  RegistryPlace place = placeOf(item, item.Temp);
  std::string valueName = item.Value;
  // The disabled-startup store keeps the command in the "command" value of the entry's store
  // subkey.
  if (item.Location == slDisabledStartup) {
    place.key = item.StoreSubkey;
    valueName = "command";
  } else if (item.Location == slLocalWinLogonNotify || item.Location == slLocalPrintMonitor) {
    // Notify keys and print monitors name their file in a value of their own key, rather than in a
    // value named after the entry.
    valueName = item.Location == slLocalPrintMonitor ? "Driver" : "dllname";
  } else if (!item.IsRunKey() && !isFixedPlace(item.Location)) {
    return ToolChange::Refused(std::string(LocationString(item.Location)) + " cannot be changed here");
  }
  RegistryEdit change = edit(item, "Changing");
  platform::Registry& registry = change.Registry();
  const auto old = registry.value(place.root, place.key, valueName, place.view);
  // When the value is missing, this blank plain string is used as the base, so withCommand writes
  // a plain string.
  const RegValue blank{valueName, platform::REG_SZ_T, {}};
  // An entry switched off inside its run key keeps the "; " in front so that it stays off.
  const std::string stored = item.Status == ssDisabled3 ? "; " + command : command;
  if (auto why = change.WriteRefusal(place); !why.empty()) return ToolChange::Refused(why);
  if (!change.Backup(place, &valueName, "Startup entry")) return change.Result();
  ToolChange result = change.Commit(
      [&] { registry.setValue(place.root, place.key, withCommand(old ? *old : blank, stored), place.view); });
  if (result.done) item.CommandLine = command;
  return result;
}

ToolChange TStartupChanges::Delete(std::size_t index) {
  TStartupItem& item = list_[index];
  ToolChange result;
  if (const IniPlace* ini = IniPlaceOf(item.Location)) {
    result = editIni(item, [&](std::string_view text) { return EraseIniKey(text, ini->section, item.Value); });
  } else if (item.Location == slLocalStartup || item.Location == slUserStartup) {
    const std::string path = item.Temp + item.Value + (item.IsActive() ? "" : std::string(kDisabledLinkSuffix));
    fix::TBackupItem backup(target_, fix::TBackupItemKind::File, backups_.folder, "Deleting " + item.DisplayName(),
                            "Startup entry", backups_.password);
    backup.Path = path;
    const auto archive = backup.Backup();
    if (!backup.Failure().empty())
      return ToolChange::Refused("no backup could be made, nothing was changed: " + backup.Failure());
    const auto deleted = platform::FileOps(target_.drives()).deleteFile(path);
    if (!deleted) return ToolChange::Refused(deleted.error().message());
    result = {true, {}, {}};
    if (!archive.empty()) result.backups.push_back(archive);
  } else {
    RegistryEdit change = edit(item, "Deleting");
    platform::Registry& registry = change.Registry();
    // These two locations keep one entry per key, so the whole key is backed up and deleted rather
    // than a single value.
    const bool wholeKey = item.Location == slDisabledStartup || item.Location == slLocalWinLogonNotify;
    if (!item.IsRunKey() && !wholeKey)
      return ToolChange::Refused(std::string(LocationString(item.Location)) + " entries are not deleted");
    const RegistryPlace place = placeOf(item, item.Location == slDisabledStartup ? item.StoreSubkey : item.Temp);
    if (auto why = change.WriteRefusal(place); !why.empty()) return ToolChange::Refused(why);
    if (!change.Backup(place, wholeKey ? nullptr : &item.Value, "Startup entry")) return change.Result();
    result = change.Commit([&] {
      const bool gone = wholeKey ? registry.deleteKey(place.root, place.key, place.view)
                                 : registry.deleteValue(place.root, place.key, item.Value, place.view);
      // Throwing inside the change stops Commit before it flushes, so done stays false and the
      // entry stays in the list.
      if (!gone) throw std::runtime_error(item.DisplayName() + " is no longer there");
    });
  }
  // The entry leaves the list only after a change that was carried out.
  if (result.done) list_.Remove(index);
  return result;
}

ToolChange TStartupChanges::Insert(const NewRunEntry& entry) {
  // The name is checked as a link name for every kind of new entry, run values included.
  if (auto why = LinkNameRefusal(entry.name); !why.empty()) return ToolChange::Refused(why);
  if (entry.file.empty()) return ToolChange::Refused("no linked file was given");
  ToolChange result;
  if (entry.kind == NewRunKind::StartupGroup) {
    std::string folder;
    // The scope holds only the chosen user hive (empty for the machine) and the main installation.
    const scan::RegistryScope scope{{entry.userHive}, {{"", target_.is64Bit()}}, target_.is64Bit()};
    // An empty user hive means the common startup folder; otherwise that user's own startup folder
    // is used.
    const auto folders = entry.userHive.empty() ? scan::commonShellFolders(target_, scope, "Common Startup")
                                                : scan::userShellFolders(target_, scope, "Startup");
    if (folders.empty()) return ToolChange::Refused("the target names no startup folder for these users");
    folder = folders.front().path;
    const platform::FileOps files(target_.drives());
    std::string name = entry.name;
    // An "x" is added until the name is free: with "App.lnk" present, "App" becomes "Appx". A path
    // whose state is unknown is refused, so the loop cannot run on forever.
    while (files.state(folder + name + ".lnk") != platform::PathState::Missing) {
      if (files.state(folder + name + ".lnk") == platform::PathState::Unknown)
        return ToolChange::Refused(folder + " cannot be looked at");
      name += "x";
    }
    platform::ShellLink link;
    link.target = entry.file;
    link.description = std::string(kStartupLinkDescription);
    // The folder is created first, since the shortcut is written into it.
    if (const auto created = files.createFolders(folder); !created) return ToolChange::Refused(created.error().message());
    const auto written = platform::writeShellLinkFile(files, folder + name + ".lnk", link, target_.ansiCodePage());
    if (!written) return ToolChange::Refused(written.error().message());
    result = {true, {}, {}};
  } else {
    // Index 0 of kRunKeys is used for Run and index 1 for the other kind.
    const std::string_view key = kRunKeys[entry.kind == NewRunKind::Run ? 0 : 1];
    const RegistryPlace place = entry.userHive.empty()
                                    ? RegistryPlace{RegRoot::LocalMachine, "\\" + std::string(key), platform::RegView::View32}
                                    : RegistryPlace{RegRoot::Users, "\\" + entry.userHive + "\\" + std::string(key),
                                                    platform::RegView::View32};
    RegistryEdit change(target_, backups_, "New startup entry " + entry.name);
    platform::Registry& registry = change.Registry();
    // An existing value of that name is refused rather than overwritten.
    if (registry.value(place.root, place.key, entry.name, place.view))
      return ToolChange::Refused(place.key + " already has a value " + entry.name);
    if (auto why = change.WriteRefusal(place); !why.empty()) return ToolChange::Refused(why);
    // A new value has nothing to back up, so the change goes straight to Commit.
    result = change.Commit([&] {
      registry.setValue(place.root, place.key, {entry.name, platform::REG_SZ_T, platform::regStringData(entry.file)},
                        place.view);
    });
  }
  // The list is read again over its current locations, so the new entry appears in it.
  if (result.done) list_.Refresh(list_.Locations());
  return result;
}

}  // namespace kv::tools
