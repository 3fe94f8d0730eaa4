// The model of the target's hosts file: its lines, the host names its entry
// lines map, and the program's own block of entries between two marker
// lines. Changes are made in memory and written by Save.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hosts_list.h"
#include "platform/file_ops.h"

namespace kv::platform {
class WindowsTarget;
}

namespace kv::platform {

inline constexpr std::string_view kHostsStartMarker = "# Start of entries inserted by Tarvex - Kolvane";
inline constexpr std::string_view kHostsEndMarker = "# End of entries inserted by Tarvex - Kolvane";
// The fixed line right after the start marker.
inline constexpr std::string_view kHostsBlockComment =
    "# Sites known to harm; Tarvex - Kolvane adds and removes the lines up to the end marker.";

// The target's hosts file path: the value DataBasePath of the key
// HKLM\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters + "\hosts"
// (expanded with the target's environment when it does not exist as
// written), else the system folder's drivers\etc\hosts, else the Windows
// folder's hosts. The path returned need not exist.
std::string FindHostsFile(const platform::WindowsTarget& target);

class THostsFile {
 public:
  // Finds the target's hosts file and loads it. Throws std::runtime_error
  // when the file exists but cannot be read.
  explicit THostsFile(const platform::WindowsTarget& target);
  // The hosts file `fileName` (a Windows path on `drives`), loaded; its
  // 8-bit text is in `codePage`.
  THostsFile(const platform::DriveMap& drives, std::string_view fileName, unsigned codePage = 1252);
  // A model without a file, filled by LoadText; Save throws.
  THostsFile();

  // A missing file loads as no lines; one that cannot be read throws
  // std::runtime_error naming it.
  void Load(std::string_view path);
  void Reload();
  // Takes `text` (the file's bytes) as the content, then indexes and repairs
  // the block as Load does. The text is 8-bit in the code page; one that
  // begins with a UTF-8 byte-order mark is UTF-8 and is saved so again.
  void LoadText(std::string_view text);

  bool HasHost(std::string_view host) const;

  // Each line an address, a blank or tab, and host names; a name "//{undo}x"
  // removes x instead. Hosts the file already maps (to any address) are
  // left out; what remains goes into the block, before the end marker.
  void InsertEntries(const std::vector<std::string>& lines);
  // Drops the names from every entry line (a line left without names is
  // deleted); the other entry lines are rewritten address, tab, names.
  void RemoveHosts(const std::vector<std::string>& hosts);
  // Drops `host` only from the entry lines whose address is `address`; the
  // line's other names stay (a line left without names is deleted). Returns
  // how many lines changed.
  int RemoveHostAt(std::string_view host, std::string_view address);
  // Deletes everything between the markers, the comment line too.
  void ClearBlock();
  // Deletes the lines between the markers one by one, raising OnProgress.
  void RemoveBlockEntries();
  // Deletes line `index` (0-based; ignored when out of range).
  void DeleteLine(int index);

  // Keeps a copy "<file name>.<yyyymmdd-hhnnss>.backup" first when
  // `createBackup` (false when the tweak "CreateHostsBackups" is 0; a copy
  // that fails does not stop the save; a copy of the same second already
  // there stays, and the new one gets "-2", "-3", ... before ".backup"),
  // then writes the lines through a new
  // file that replaces the old one, each ending CR LF. The file ends up
  // read-only when `readOnly`, else with no attributes. Throws
  // std::runtime_error naming the file when the write fails; the file and
  // its attributes are then as they were.
  void Save(bool readOnly, bool createBackup = true);
  // Copies the file as it is on disk to a free time-stamped name beside it
  // (as Save does) and returns that path; empty when the copy failed or
  // every name of this second is taken.
  std::string Backup() const;
  // The content Save writes.
  std::string Text() const;

  const std::string& FileName() const { return FFileName; }
  const std::vector<std::string>& Lines() const { return FLines; }
  // Line numbers of the markers, -1 when missing.
  int StartIndex() const { return FStartIndex; }
  int EndIndex() const { return FEndIndex; }
  const std::string& StartMarker() const { return FStartMarker; }
  const std::string& EndMarker() const { return FEndMarker; }
  // Takes effect at the next Load, InsertEntries or block change.
  void SetStartMarker(std::string marker) { FStartMarker = std::move(marker); }
  void SetEndMarker(std::string marker) { FEndMarker = std::move(marker); }

  // host=address for every host name of every entry line, in file order.
  const HostList& AllHosts() const { return FAllHosts; }
  // The entries whose address is not local, and those whose address is.
  const HostList& RedirectedHosts() const { return FRedirectedHosts; }
  const HostList& LocalHosts() const { return FLocalHosts; }

  // (position, count) while entries are inserted or removed.
  std::function<void(int position, int count)> OnProgress;

 private:
  void parse();
  // nullopt: from lines of any address.
  int removeNames(const std::vector<std::string>& hosts, std::optional<std::string_view> onlyAddress);
  void repairBlock();
  void findMarkers();
  void addHost(const std::string& host, const std::string& address);
  void progress(int position, int count) const;

  std::optional<platform::FileOps> files_;
  unsigned codePage_ = 1252;
  bool utf8Bom_ = false;

  std::string FFileName;
  std::vector<std::string> FLines;
  HostList FAllHosts;
  std::string FStartMarker{kHostsStartMarker};
  std::string FEndMarker{kHostsEndMarker};
  int FStartIndex = -1;
  int FEndIndex = -1;
  HostList FRedirectedHosts;
  HostList FLocalHosts;
};

}  // namespace kv::platform
