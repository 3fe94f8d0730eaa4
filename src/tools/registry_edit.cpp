/*
 * Guards each registry change on the target. A change first checks whether the hive holding the
 * key, or the hive of its nearest existing parent, may be written. It then backs up the key or
 * value into an archive, runs the change and flushes the hives. result_ is shared by these steps:
 * Backup records archives and failures in it, and Commit sets done or failure and returns a copy
 * of it. MoveKey and DeleteKey, and any caller building its own change, keep the order refusal
 * check, Backup, Commit.
 */
#include "tools/registry_edit.h"

#include <exception>

#include "fix/backup_item.h"

namespace kv::tools {

std::string RegistryEdit::WriteRefusal(const RegistryPlace& place) const {
  // A refusal for the whole volume wins over any hive's own answer.
  if (!target_.volumeRefusal().empty()) return target_.volumeRefusal();
  // A key still to be made lies in the hive of its nearest existing parent.
  platform::KeyPath path = platform::splitKeyPath(place.key);
  // Each pass looks up the joined path and, on a miss, drops its last part. Example: for
  // "Software\A\B" where only "Software" exists, lookups of "Software\A\B" and "Software\A" fail
  // and "Software" returns its hive's refusal. The empty path, the root itself, is tried once
  // before giving up.
  while (true) {
    const auto at = target_.registry().locate(place.root, platform::joinKeyPath(path), place.view);
    if (at) return at->hive->writeRefusal();
    if (path.empty()) return "no hive holds " + platform::rootLongName(place.root) + "\\" + place.key;
    path.pop_back();
  }
}

bool RegistryEdit::Backup(const RegistryPlace& place, const std::string* value, const std::string& description) {
  fix::TBackupItem item(target_, value ? fix::TBackupItemKind::RegistryValue : fix::TBackupItemKind::RegistryKey,
                        backups_.folder, product_, description, backups_.password);
  item.RootKey = place.root;
  item.KeyPath = place.key;
  if (value) item.ValueName = *value;
  // The 64-bit flag is true for an explicit 64-bit view, or for the default view on a 64-bit
  // target; the 32-bit view, or the default on a 32-bit target, gives false.
  item.View64 = place.view == platform::RegView::View64 ||
                (place.view == platform::RegView::Default && target_.is64Bit());
  const std::filesystem::path archive = item.Backup();
  // The archive is recorded before the failure check, so a result lists every archive written even
  // when the change is then called off.
  if (!archive.empty()) result_.backups.push_back(archive);
  // Only the failure text decides. An empty archive with no failure means there was nothing to
  // keep, and the change may go ahead.
  if (!item.Failure().empty()) {
    result_.failure = "no backup could be made, nothing was changed: " + item.Failure();
    return false;
  }
  return true;
}

ToolChange RegistryEdit::Commit(const std::function<void()>& change) {
  // The hives are flushed only when the change returned without throwing. Any std::exception from
  // the change or from the flush becomes the failure text, and done stays false.
  try {
    change();
    target_.registry().flush();
    result_.done = true;
  } catch (const std::exception& e) {
    result_.failure = e.what();
  }
  return result_;
}

ToolChange RegistryEdit::MoveKey(const RegistryPlace& from, const RegistryPlace& to, const std::string& what) {
  platform::Registry& registry = target_.registry();
  if (!registry.keyExists(from.root, from.key, from.view)) return ToolChange::Refused(from.key + " is no longer there");
  if (registry.keyExists(to.root, to.key, to.view))
    return ToolChange::Refused(to.key + " already exists; nothing was moved");
  // Only the source hive is checked here; the copy's destination is not.
  if (auto why = WriteRefusal(from); !why.empty()) return ToolChange::Refused(why);
  if (!Backup(from, nullptr, what)) return result_;
  // The copy runs before the delete, so the source is removed only after every value and subkey
  // was copied without a throw.
  return Commit([&] {
    copyKeyTree(from, to);
    registry.deleteKey(from.root, from.key, from.view);
  });
}

ToolChange RegistryEdit::DeleteKey(const RegistryPlace& place, const std::string& what) {
  platform::Registry& registry = target_.registry();
  if (!registry.keyExists(place.root, place.key, place.view)) return ToolChange::Refused(place.key + " is no longer there");
  if (auto why = WriteRefusal(place); !why.empty()) return ToolChange::Refused(why);
  if (!Backup(place, nullptr, what)) return result_;
  return Commit([&] { registry.deleteKey(place.root, place.key, place.view); });
}

void RegistryEdit::copyKeyTree(const RegistryPlace& from, const RegistryPlace& to) {
  platform::Registry& registry = target_.registry();
  // Depth first: the destination key is created before its values are set, then each subkey is
  // copied under the same name, joined with a backslash.
  registry.createKey(to.root, to.key, to.view);
  for (const platform::RegValue& value : registry.values(from.root, from.key, from.view))
    registry.setValue(to.root, to.key, value, to.view);
  for (const std::string& subkey : registry.subkeys(from.root, from.key, from.view))
    copyKeyTree({from.root, from.key + "\\" + subkey, from.view}, {to.root, to.key + "\\" + subkey, to.view});
}

}  // namespace kv::tools
