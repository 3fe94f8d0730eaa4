// The hosts-file tool over the target's hosts file: its entries, the
// program's blocking list added and removed, single entries removed, and
// earlier copies of the file listed and put back. Every action reads the
// file afresh, so each works on what is on disk now.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/hosts_list.h"

namespace kv::platform {
class WindowsTarget;
}

namespace kv::tools {

struct HostsBackupCopy {
  std::string path;     // Windows path of the copy
  std::string caption;  // the copy's moment as local date and time, else its stamp
};

struct HostsToolOptions {
  // The program's "Includes" folder, where the blocking list is read.
  std::filesystem::path includes;
  // Save keeps a copy of the file first (the tweak "CreateHostsBackups").
  bool createBackups = true;
  // A restored file is made read-only (the immunize page's lock box).
  bool lockRestored = false;
};

class HostsTool {
 public:
  HostsTool(const platform::WindowsTarget& target, HostsToolOptions options);

  // host=address for every host name of every entry line, in file order.
  // Throws std::runtime_error when the file exists but cannot be read.
  std::vector<platform::HostEntry> Entries() const;
  // The Windows path of the target's hosts file.
  std::string FileName() const;

  // The blocking list can be added and removed only when its file is there.
  bool HasBlockList() const;
  // Maps every host of the blocking list, other than addresses and undo
  // entries, to 127.0.0.1 inside the program's block; hosts the file maps
  // already are left out. Saves read-only. Returns how many hosts it added.
  std::size_t AddBlockList() const;
  // Empties the program's block, its markers staying; saves read-only.
  void RemoveBlockList() const;
  // Keeps a time-stamped copy of the file, then drops `hosts` from every
  // entry line and saves read-only. Returns the copy's path; throws, with
  // the file unchanged, when the copy cannot be made.
  std::string RemoveHosts(const std::vector<std::string>& hosts) const;

  // The copies "hosts.*.backup" beside the file, by name.
  std::vector<HostsBackupCopy> Backups() const;
  // Puts the copy `backup` (one of Backups()) back as the hosts file, after
  // keeping a time-stamped copy of the current file, and deletes `backup`.
  // Returns the path of the copy of the replaced file (empty when there was
  // no file). Throws std::runtime_error naming the file when a step fails;
  // the current file is never overwritten without its copy.
  std::string Restore(const std::string& backup) const;

  // (position, count) while entries are inserted or removed.
  std::function<void(int position, int count)> OnProgress;

 private:
  const platform::WindowsTarget& target_;
  HostsToolOptions options_;
};

// "yyyymmdd-hhnnss" from a backup name's stamp as local short date and long
// time; the stamp itself when it is not a valid moment.
std::string HostsBackupCaption(const std::string& stamp);

}  // namespace kv::tools
