/*
 * Carries out one repair decision per entry found by the internals check: a broken shortcut file
 * gets a new target or is deleted, and a registry entry (a whole key or one value) gets a new path
 * or is removed. Apply screens out Ignore and an empty new path, then routes by category. Both
 * routes refuse before changing anything when the entry has gone, the target refuses writes, or a
 * wanted backup fails. Registry changes are made in a callback handed to RegistryEdit::Commit, and
 * `fail` reports a problem by throwing from inside it.
 */
#include "tools/internals_repair.h"

#include <stdexcept>

#include "fix/backup_item.h"
#include "platform/file_ops.h"
#include "platform/shell_link.h"
#include "platform/text_codec.h"

namespace kv::tools {
namespace {

using platform::RegValue;

bool deletes(const InternalsDecision& decision) { return decision.choice == InternalsChoice::Delete; }

// The value's string type kept when it has one, so that a path with
// variables still expands.
std::uint32_t stringTypeOf(const std::optional<RegValue>& value) {
  return value && value->type == platform::REG_EXPAND_SZ_T ? platform::REG_EXPAND_SZ_T : platform::REG_SZ_T;
}

}  // namespace

ToolChange InternalsRepair::Apply(const TSysInternalsSet& entry, const InternalsDecision& decision) {
  // Ignore comes back done with no backups and no failure, so RepairInternals drops the entry from
  // the list it keeps.
  if (decision.choice == InternalsChoice::Ignore) return {true, {}, {}};
  // A NewPath choice with no path is refused before any file or key is touched; Delete never reads
  // newPath.
  if (decision.choice == InternalsChoice::NewPath && decision.newPath.empty())
    return ToolChange::Refused("no new path was given");
  // Only BrokenLink entries are shortcut files; every other category names a registry key or
  // value.
  if (entry.category == InternalsCategory::BrokenLink) return applyToShortcut(entry, decision);
  return applyToRegistry(entry, decision);
}

ToolChange InternalsRepair::applyToShortcut(const TSysInternalsSet& entry, const InternalsDecision& decision) {
  // A non-empty volume refusal from the target stops the change before the shortcut is even read.
  if (!target_.volumeRefusal().empty()) return ToolChange::Refused(target_.volumeRefusal());
  const platform::FileOps ops(target_.drives());
  // The shortcut is parsed first, both to confirm it is still there and is a shortcut, and to keep
  // its other fields when only the target is replaced.
  auto link = platform::readShellLinkFile(ops, entry.linkFile, target_.ansiCodePage());
  if (!link) return ToolChange::Refused(entry.linkFile + " is no longer there or no shortcut");
  ToolChange result;
  if (createBackups_) {
    fix::TBackupItem item(target_, fix::TBackupItemKind::File, backups_.folder, entry.Category(), entry.entryName,
                          backups_.password);
    item.Path = entry.linkFile;
    if (const auto archive = item.Backup(); !archive.empty()) result.backups.push_back(archive);
    // A backup failure refuses the change before the file is deleted or rewritten.
    if (!item.Failure().empty())
      return ToolChange::Refused("no backup could be made, nothing was changed: " + item.Failure());
  }
  platform::FileStatus status;
  if (deletes(decision)) {
    status = ops.deleteFile(entry.linkFile);
  } else {
    link->target = decision.newPath;
    status = platform::writeShellLinkFile(ops, entry.linkFile, *link, target_.ansiCodePage());
  }
  // The message says which of the two operations failed; done is not set, so RepairInternals keeps
  // the entry.
  if (!status) {
    result.failure = (deletes(decision) ? entry.linkFile + " could not be deleted: "
                                        : "could not save the shortcut " + entry.linkFile + ": ") +
                     status.error().message();
    return result;
  }
  result.done = true;
  return result;
}

ToolChange InternalsRepair::applyToRegistry(const TSysInternalsSet& entry, const InternalsDecision& decision) {
  RegistryEdit edit(target_, backups_, entry.Category());
  platform::Registry& registry = edit.Registry();
  const RegistryPlace place{entry.root, entry.KeyOfEntry(), entry.view};
  // App paths and uninstall entries are whole keys: a delete removes the key, and a new path
  // rewrites one value in it. The other categories are one named value under the entry's key.
  const bool wholeKey = entry.category == InternalsCategory::AppPath || entry.category == InternalsCategory::UninstallInfo;
  // Refuses when the key (for whole-key entries) or the named value has gone since the check ran;
  // the message adds the value name only for single-value entries.
  if (wholeKey ? !registry.keyExists(place.root, place.key, place.view)
               : !registry.value(place.root, place.key, entry.entryName, place.view))
    return ToolChange::Refused(platform::rootLongName(place.root) + place.key + (wholeKey ? "" : entry.entryName) +
                               " is no longer there");
  if (auto why = edit.WriteRefusal(place); !why.empty()) return ToolChange::Refused(why);
  // The backup gets no value name for a whole key and the entry's value name otherwise; when it
  // fails, the edit's own result is returned and nothing is changed.
  if (createBackups_ && !edit.Backup(place, wholeKey ? nullptr : &entry.entryName, entry.entryName))
    return edit.Result();
  // Errors inside the commit callback are thrown as runtime_error, prefixed with the full key
  // name.
  const auto fail = [&](const std::string& what) {
    throw std::runtime_error(platform::rootLongName(place.root) + place.key + ": " + what);
  };
  return edit.Commit([&] {
    if (deletes(decision)) {
      const bool gone = wholeKey ? registry.deleteKey(place.root, place.key, place.view)
                                 : registry.deleteValue(place.root, place.key, entry.entryName, place.view);
      // A delete that reports nothing removed counts as an error, not as a silent success.
      if (!gone) fail("nothing was deleted");
      return;
    }
    switch (entry.category) {
      case InternalsCategory::AppPath:
        // An app path keeps the program in the key's default (unnamed) value; its string type is
        // kept, so REG_EXPAND_SZ stays expandable.
        registry.setValue(place.root, place.key, {"", stringTypeOf(registry.value(place.root, place.key, "", place.view)),
                                                  platform::regStringData(decision.newPath)},
                          place.view);
        break;
      case InternalsCategory::UninstallInfo:
        // For uninstall info only UninstallString is replaced; the key's other values stay.
        registry.setValue(place.root, place.key,
                          {"UninstallString", stringTypeOf(registry.value(place.root, place.key, "UninstallString", place.view)),
                           platform::regStringData(decision.newPath)},
                          place.view);
        break;
      case InternalsCategory::HelpFile:
      case InternalsCategory::RunFile:
        // Help and run files are the named value itself, which is overwritten in place.
        registry.setValue(place.root, place.key,
                          {entry.entryName, stringTypeOf(registry.value(place.root, place.key, entry.entryName, place.view)),
                           platform::regStringData(decision.newPath)},
                          place.view);
        break;
      case InternalsCategory::SharedDll: {
        // The programs counted under the old name now share the new one:
        // its count grows by theirs. The new count is written before the
        // old name goes, so no count is ever lost in between.
        const auto count = [&](const std::string& name) {
          const auto value = registry.value(place.root, place.key, name, place.view);
          return value ? platform::regDataAsNumber(*value).value_or(0) : 0;
        };
        // Renaming to the same name (ignoring case) would double the count and then delete it, so
        // it is left as is.
        if (platform::equalsNoCase(decision.newPath, entry.entryName)) break;
        // Example: the old name counted 2 and the new name already counted 3, so 5 is written
        // under the new name. A missing value, or one without a number, counts 0.
        const auto total = static_cast<std::uint32_t>(count(entry.entryName) + count(decision.newPath));
        registry.setValue(place.root, place.key, {decision.newPath, platform::REG_DWORD_T, platform::regDwordData(total)},
                          place.view);
        registry.deleteValue(place.root, place.key, entry.entryName, place.view);
        break;
      }
      // Apply sends every BrokenLink entry to applyToShortcut, so reaching this case raises an
      // error instead of writing anything.
      case InternalsCategory::BrokenLink: fail("a shortcut is no registry entry");
    }
  });
}

std::vector<TSysInternalsSet> RepairInternals(TSysInternals& check, InternalsRepair& repair,
                                              const std::vector<TSysInternalsSet>& entries,
                                              const std::function<InternalsDecision(const TSysInternalsSet&)>& decide) {
  // Built before any entry is touched and held until return, so the flag covers every decide call
  // and every change.
  const InternalsRunGuard guard(check.RunningFlag());
  std::vector<TSysInternalsSet> kept;
  for (const TSysInternalsSet& entry : entries) {
    // decide is called once per entry, right before that entry's change. A refused or failed
    // change keeps the entry, with the reason copied into failure.
    const ToolChange change = repair.Apply(entry, decide(entry));
    if (change.done) continue;
    TSysInternalsSet failed = entry;
    failed.failure = change.failure;
    kept.push_back(std::move(failed));
  }
  return kept;
}

}  // namespace kv::tools
