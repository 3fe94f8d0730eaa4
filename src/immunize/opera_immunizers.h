// The Opera immunizers: plug-ins to ignore ("plugin-ignore.ini") and the
// content filter's exclude list ("urlfilter.ini") of every Opera profile.
#pragma once

#include <string>
#include <vector>

#include "browsers/browser_manager.h"
#include "immunize/immunize_settings.h"
#include "immunize/immunizer.h"
#include "immunize/ini_text.h"
#include "platform/file_ops.h"
#include "platform/windows_target.h"

namespace kv::immunize {

class TOperaImmunizerBase : public TCustomImmunizer {
 public:
  std::string GetTargetName(int index) const override;
  int GetTargetCount() const override { return static_cast<int>(files_.size()); }
  std::string GetTargetDetails(int index) const override;

  void Check(int target, ImmunizeCounts& counts) override;
  void Immunize(int target, ImmunizeCounts& counts) override;
  void Undo(int target, ImmunizeCounts& counts) override;

  // The file each profile's immunization works on (Windows paths).
  const std::vector<std::string>& Files() const { return files_; }

 protected:
  // After the base counts.
  virtual void Run(int target, ImmunizeAction action, ImmunizeCounts& counts) = 0;
  TOperaImmunizerBase(const platform::WindowsTarget& target, browsers::BrowserSet browsers, TRequiredData required,
                      const char* detailLabel);
  const browsers::TBrowserManager& Manager() const { return manager_; }
  void SetFiles(std::vector<std::string> files) { files_ = std::move(files); }

  // nullopt when the file is missing; a file that cannot be read is noted
  // as the failure and also gives nullopt.
  std::optional<IniText> Read(int target);
  // Through a new file that replaces the old one; false (the failure
  // noted) when that fails.
  bool Write(int target, const IniText& ini);

  platform::FileOps fileOps_;

 private:
  browsers::TBrowserManager manager_;
  std::vector<std::string> files_;
  const char* detailLabel_;
};

// Each listed plug-in file name as a value of "Plugins to Ignore". The
// user's list as it was before the first change is kept in a section of its
// own.
class TOperaPluginsImmunizer : public TOperaImmunizerBase {
 public:
  TOperaPluginsImmunizer(const platform::WindowsTarget& target, const ImmunizeSettings& settings);

 protected:
  void Run(int target, ImmunizeAction action, ImmunizeCounts& counts) override;
};

// Each listed URL as a line of the content filter's "exclude" section; a
// URL ending "/" as the URL followed by "*".
class TOperaContentImmunizer : public TOperaImmunizerBase {
 public:
  TOperaContentImmunizer(const platform::WindowsTarget& target, const ImmunizeSettings& settings);

 protected:
  void Run(int target, ImmunizeAction action, ImmunizeCounts& counts) override;
};

// Each listed cookie domain refused in the profile's cookie file: the
// domain's three handling settings say "refuse". A copy of the old file is
// kept beside it as "<file>.tvx.bak".
class TOperaCookiesImmunizer : public TOperaImmunizerBase {
 public:
  TOperaCookiesImmunizer(const platform::WindowsTarget& target, const ImmunizeSettings& settings);

  void Undo(int target, ImmunizeCounts& counts) override;

 protected:
  void Run(int target, ImmunizeAction action, ImmunizeCounts& counts) override;
};

}  // namespace kv::immunize
