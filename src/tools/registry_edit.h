// Changes the system tools make to the target's hives: each backed up into
// the recovery store first, so that the recovery list can put it back, and
// committed as a whole or not at all.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/reg_types.h"
#include "platform/windows_target.h"

namespace kv::tools {

// Where the tools' backups go and what protects them.
struct ToolBackups {
  std::filesystem::path folder;
  std::string password;
};

// What a change did: `done`, or why not (nothing changed then). The
// archives written before it are kept either way.
struct ToolChange {
  bool done = false;
  std::string failure;
  std::vector<std::filesystem::path> backups;

  static ToolChange Refused(std::string why) { return {false, std::move(why), {}}; }
};

// A key or one value of it, as a change names it.
struct RegistryPlace {
  platform::RegRoot root = platform::RegRoot::LocalMachine;
  std::string key;
  platform::RegView view = platform::RegView::View32;
};

class RegistryEdit {
 public:
  RegistryEdit(platform::WindowsTarget& target, ToolBackups backups, std::string product)
      : target_(target), backups_(std::move(backups)), product_(std::move(product)) {}

  platform::Registry& Registry() { return target_.registry(); }

  // Why the hive holding `place` (or the key it would be created under)
  // cannot be written; empty when it can.
  std::string WriteRefusal(const RegistryPlace& place) const;
  // Backs up a value (`value` set) or a key with its subkeys into the
  // recovery store; false when there was something to keep and no archive
  // could be written (the change must not go ahead then). Nothing there to
  // back up is fine.
  bool Backup(const RegistryPlace& place, const std::string* value, const std::string& description);

  // Runs `change` on the in-memory hives and commits them; a failed commit
  // or a change that throws leaves it undone as far as the files go.
  ToolChange Commit(const std::function<void()>& change);

  // Moves a key with all its values and subkeys to `to`, backed up first;
  // refused when the key is gone or `to` exists. `what` names it in the
  // backup.
  ToolChange MoveKey(const RegistryPlace& from, const RegistryPlace& to, const std::string& what);
  // Deletes a key with its subkeys, backed up first.
  ToolChange DeleteKey(const RegistryPlace& place, const std::string& what);

  ToolChange& Result() { return result_; }

 private:
  void copyKeyTree(const RegistryPlace& from, const RegistryPlace& to);

  platform::WindowsTarget& target_;
  ToolBackups backups_;
  std::string product_;
  ToolChange result_;
};

}  // namespace kv::tools
