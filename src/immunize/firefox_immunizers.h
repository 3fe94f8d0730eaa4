// The Mozilla-family immunizers: bad hosts may not install software, open
// pop-ups, set cookies or load images, as deny entries of each profile's
// permission store ("permissions.sqlite", or the older text "hostperm.1").
#pragma once

#include <string>
#include <vector>

#include "browsers/browser_manager.h"
#include "immunize/immunize_settings.h"
#include "immunize/immunizer.h"
#include "platform/file_ops.h"
#include "platform/windows_target.h"

namespace kv::immunize {

// Shared logic for the four Mozilla permission types. Targets are the profiles in list order, and
// the store chosen for each sits in permissionFiles_ at the same index.
class TFirefoxHostsImmunizerBase : public TCustomImmunizer {
 public:
  std::string GetTargetName(int index) const override;
  // One target per store chosen in the constructor, and so one per profile.
  int GetTargetCount() const override { return static_cast<int>(permissionFiles_.size()); }
  std::string GetTargetDetails(int index) const override;

  void Check(int target, ImmunizeCounts& counts) override;
  void Immunize(int target, ImmunizeCounts& counts) override;
  void Undo(int target, ImmunizeCounts& counts) override;

  // The store chosen for each profile (Windows paths).
  const std::vector<std::string>& PermissionFiles() const { return permissionFiles_; }

 protected:
  // `typeWord`: "install", "popup", "cookie" or "image".
  TFirefoxHostsImmunizerBase(const platform::WindowsTarget& target, TRequiredData required, const char* typeWord,
                             const char* detailLabel);

 private:
  // Clears FUnprotectedItems, then hands off to RunText or RunSqlite by the store's file name.
  void Run(int target, ImmunizeAction action, ImmunizeCounts& counts);
  void RunText(int target, ImmunizeAction action, ImmunizeCounts& counts);
  void RunSqlite(int target, ImmunizeAction action, ImmunizeCounts& counts);

  // Held by reference, so the target must outlive the immunizer.
  const platform::WindowsTarget& target_;
  platform::FileOps files_;
  browsers::TBrowserManager manager_;
  std::vector<std::string> permissionFiles_;
  // Written into every permission line or row this immunizer reads or writes, so each type touches
  // only its own entries.
  std::string typeWord_;
  // Stored as a plain pointer; the subclasses pass string literals.
  const char* detailLabel_;
};

class TFirefoxInstallationsImmunizer : public TFirefoxHostsImmunizerBase {
 public:
  TFirefoxInstallationsImmunizer(const platform::WindowsTarget& target, const ImmunizeSettings&)
      : TFirefoxHostsImmunizerBase(target, TRequiredData::rfHosts, "install", "Installations") {}
};

class TFirefoxPopupsImmunizer : public TFirefoxHostsImmunizerBase {
 public:
  TFirefoxPopupsImmunizer(const platform::WindowsTarget& target, const ImmunizeSettings&)
      : TFirefoxHostsImmunizerBase(target, TRequiredData::rfHosts, "popup", "Popups") {}
};

class TFirefoxCookiesImmunizer : public TFirefoxHostsImmunizerBase {
 public:
  // Cookies take the cookie-domain list, while the other three types take the hosts list.
  TFirefoxCookiesImmunizer(const platform::WindowsTarget& target, const ImmunizeSettings&)
      : TFirefoxHostsImmunizerBase(target, TRequiredData::rfCookieDomains, "cookie", "Cookies") {}
};

class TFirefoxImagesImmunizer : public TFirefoxHostsImmunizerBase {
 public:
  TFirefoxImagesImmunizer(const platform::WindowsTarget& target, const ImmunizeSettings&)
      : TFirefoxHostsImmunizerBase(target, TRequiredData::rfHosts, "image", "Images") {}
};

}  // namespace kv::immunize
