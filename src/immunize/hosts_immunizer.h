// Points the listed bad hosts at a local address in the target's hosts
// file, inside the program's block of that file.
#pragma once

#include <string>

#include "immunize/immunize_settings.h"
#include "immunize/immunizer.h"
#include "platform/hosts_file.h"
#include "platform/windows_target.h"

namespace kv::immunize {

class TWindowsHostsImmunizer : public TCustomImmunizer {
 public:
  // Throws std::runtime_error when the hosts file exists but cannot be read.
  TWindowsHostsImmunizer(const platform::WindowsTarget& target, const ImmunizeSettings& settings);

  std::string GetTargetName(int) const override { return "Windows"; }
  int GetTargetCount() const override { return 1; }
  std::string GetTargetDetails(int) const override { return "Global (Hosts)"; }

  // A host counts as protected only when it maps to a local address: a
  // hijacker's redirect of a listed host is no protection.
  void Check(int target, ImmunizeCounts& counts) override;
  // Adds the missing hosts to the block, replacing redirects of listed
  // hosts to other addresses, and leaves the file read-only.
  void Immunize(int target, ImmunizeCounts& counts) override;
  // Empties the block, whatever it holds; its markers stay.
  void Undo(int target, ImmunizeCounts& counts) override;

  const std::string& FileName() const { return hosts_.FileName(); }

 private:
  void Recount(int target, ImmunizeCounts& counts);
  // First mapped to a local address, or to the configured block address.
  bool IsBlocked(const std::string& host) const;
  // Writes the file; on failure notes why and reads the file again.
  void SaveOrReload();

  ImmunizeSettings settings_;
  platform::THostsFile hosts_;
  int currentTarget_ = 0;
};

// The hosts file lines the immunizer inserts, sorted by host name without
// regard to case, a leading "www." left out of the comparison.
std::vector<std::string> hostsBlockLines(const std::vector<std::string>& hosts, const std::string& address);

}  // namespace kv::immunize
