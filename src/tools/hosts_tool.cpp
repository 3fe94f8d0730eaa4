/*
 * Every HostsTool method builds its own THostsFile or FileOps from the target, so nothing is
 * cached between calls. Edits go through THostsFile and end with Save. Backups are found by name
 * beside the file, and their stamps become captions. Restore accepts only a listed copy and reads
 * it before changing anything. It then keeps a copy of the current file, replaces the file, sets
 * its attributes and deletes the copy. A failing step throws PlatformError, and later steps do not
 * run.
 */
#include "tools/hosts_tool.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "platform/error.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/hosts_file.h"
#include "platform/text_codec.h"
#include "platform/windows_target.h"
#include "rules/tvs_key_lists.h"

namespace kv::tools {
namespace {

constexpr std::string_view kBlockAddress = "127.0.0.1";
constexpr std::string_view kBackupPrefix = "hosts.";
constexpr std::string_view kBackupSuffix = ".backup";

std::string folderOf(const std::string& windowsPath) {
  const auto slash = windowsPath.rfind('\\');
  return slash == std::string::npos ? std::string() : windowsPath.substr(0, slash);
}

// Something must lie between prefix and suffix: "hosts.x.backup" passes, while a bare
// "hosts.backup" is too short. Case is ignored on both ends.
bool isBackupName(const std::string& name) {
  return name.size() > kBackupPrefix.size() + kBackupSuffix.size() && platform::startsWithNoCase(name, kBackupPrefix) &&
         platform::equalsNoCase(std::string_view(name).substr(name.size() - kBackupSuffix.size()), kBackupSuffix);
}

// The digits of `text` at [from, from + count) as a number; -1 when any is
// not a digit.
int numberAt(const std::string& text, std::size_t from, std::size_t count) {
  // Text too short for the range gives -1. from_chars must use every character of the range, so
  // "12" gives 12 and "1a" gives -1.
  if (text.size() < from + count) return -1;
  int value = 0;
  const char* first = text.data() + from;
  const auto [end, ec] = std::from_chars(first, first + count, value);
  return ec == std::errc() && end == first + count ? value : -1;
}

}  // namespace

std::string HostsBackupCaption(const std::string& stamp) {
  // The expected layout is eight date digits, '-' at position 8, then six time digits from
  // position 9. Anything shorter, or without the dash, comes back as given.
  if (stamp.size() < 15 || stamp[8] != '-') return stamp;
  const int year = numberAt(stamp, 0, 4), month = numberAt(stamp, 4, 2), day = numberAt(stamp, 6, 2);
  const int hour = numberAt(stamp, 9, 2), minute = numberAt(stamp, 11, 2), second = numberAt(stamp, 13, 2);
  // date.ok() rejects days past the month's end, including the 29th of February in a non-leap
  // year.
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (year < 0 || month < 0 || day < 0 || !date.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return stamp;
  std::tm moment{.tm_sec = second, .tm_min = minute, .tm_hour = hour, .tm_mday = day, .tm_mon = month - 1,
                 .tm_year = year - 1900, .tm_wday = 0, .tm_yday = 0, .tm_isdst = -1, .tm_gmtoff = 0, .tm_zone = nullptr};
  char text[128];
  // "%x %X" gives the date and time in the current C locale; a zero length falls back to the
  // stamp.
  const std::size_t length = std::strftime(text, sizeof text, "%x %X", &moment);
  return length ? std::string(text, length) : stamp;
}

HostsTool::HostsTool(const platform::WindowsTarget& target, HostsToolOptions options)
    : target_(target), options_(std::move(options)) {}

std::vector<platform::HostEntry> HostsTool::Entries() const {
  const platform::THostsFile hosts(target_);
  return hosts.AllHosts().entries();
}

std::string HostsTool::FileName() const { return platform::FindHostsFile(target_); }

bool HostsTool::HasBlockList() const {
  std::error_code ec;
  // The error_code overload makes an unreadable path count as absent instead of throwing.
  return std::filesystem::is_regular_file(options_.includes / "Domains.tvs", ec);
}

std::size_t HostsTool::AddBlockList() const {
  if (!HasBlockList()) return 0;
  rules::TTVSDomainList domains;
  domains.LoadFromFile(options_.includes / "Domains.tvs");
  domains.CollapseEntries();
  std::vector<std::string> lines;
  lines.reserve(domains.Count());
  for (std::size_t i = 0; i < domains.Count(); ++i)
    lines.push_back(std::string(kBlockAddress) + "\t" + domains.GetEntryKey(i));
  platform::THostsFile hosts(target_);
  hosts.OnProgress = OnProgress;
  const std::size_t before = hosts.AllHosts().size();
  hosts.InsertEntries(lines);
  const std::size_t added = hosts.AllHosts().size() - before;
  if (added > 0) hosts.Save(true, options_.createBackups);
  return added;
}

// Saves even when the block held nothing to remove.
void HostsTool::RemoveBlockList() const {
  platform::THostsFile hosts(target_);
  hosts.OnProgress = OnProgress;
  hosts.RemoveBlockEntries();
  hosts.Save(true, options_.createBackups);
}

std::string HostsTool::RemoveHosts(const std::vector<std::string>& names) const {
  platform::THostsFile hosts(target_);
  // The copy comes before any edit; an empty path means it failed, and the file is left unchanged.
  const std::string copy = hosts.Backup();
  if (copy.empty()) throw platform::PlatformError("Cannot keep a copy of " + hosts.FileName(), hosts.FileName());
  hosts.OnProgress = OnProgress;
  hosts.RemoveHosts(names);
  hosts.Save(true, options_.createBackups);
  return copy;
}

std::vector<HostsBackupCopy> HostsTool::Backups() const {
  // Lists the hosts file's own folder; a folder that cannot be listed gives an empty result.
  const std::string folder = folderOf(FileName());
  const auto listed = platform::FileOps(target_.drives()).list(folder);
  if (!listed) return {};
  std::vector<HostsBackupCopy> copies;
  for (const platform::FolderEntry& entry : listed.value()) {
    if (entry.info.isDirectory() || !isBackupName(entry.name)) continue;
    // The stamp is the part of the name between "hosts." and ".backup".
    const std::string stamp =
        entry.name.substr(kBackupPrefix.size(), entry.name.size() - kBackupPrefix.size() - kBackupSuffix.size());
    copies.push_back({folder + "\\" + entry.name, HostsBackupCaption(stamp)});
  }
  // Paths are compared byte by byte, so the order is case-sensitive.
  std::sort(copies.begin(), copies.end(),
            [](const HostsBackupCopy& a, const HostsBackupCopy& b) { return a.path < b.path; });
  return copies;
}

std::string HostsTool::Restore(const std::string& backup) const {
  const auto copies = Backups();
  // Only a path that Backups lists is accepted, compared without regard to case.
  if (std::none_of(copies.begin(), copies.end(),
                   [&](const HostsBackupCopy& c) { return platform::equalsNoCase(c.path, backup); }))
    throw platform::PlatformError("Not a copy of the hosts file: " + backup, backup);
  const platform::THostsFile hosts(target_);
  const platform::FileOps files(target_.drives());
  // The copy is read before the current file is copied, so an unreadable copy leaves everything as
  // it was.
  const auto bytes = files.readFile(backup);
  if (!bytes) throw platform::PlatformError(bytes.error().message(), backup);
  std::string kept;
  // The current file is copied only when it exists; otherwise kept stays empty.
  if (files.state(hosts.FileName()) != platform::PathState::Missing) {
    kept = hosts.Backup();
    if (kept.empty()) throw platform::PlatformError("Cannot keep a copy of " + hosts.FileName(), hosts.FileName());
  }
  // The copy's bytes replace the file whole, so a failed write leaves it as it was.
  const std::string content(bytes.value().begin(), bytes.value().end());
  if (const auto written = files.replaceFile(hosts.FileName(), content); !written)
    throw platform::PlatformError(written.error().message(), hosts.FileName());
  // With lockRestored off, 0 is written, which sets no attribute bit.
  const std::uint32_t attributes = options_.lockRestored ? platform::FILE_ATTRIBUTE_READONLY : 0;
  if (const auto set = files.setAttributes(hosts.FileName(), attributes); !set)
    throw platform::PlatformError(set.error().message(), hosts.FileName());
  // The copy is deleted last, only after the replace and the attributes succeeded; an earlier
  // throw leaves it in place.
  if (const auto deleted = files.deleteFile(backup); !deleted)
    throw platform::PlatformError(deleted.error().message(), backup);
  return kept;
}

}  // namespace kv::tools
