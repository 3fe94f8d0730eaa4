// The base of the Internet Explorer immunizers: the registry roots where the
// browser keeps its settings (the target's SOFTWARE hive in both views, that
// of every further installation, and every user's Software key), and the
// per-item changes they make there.
#pragma once

#include <string>
#include <vector>

#include "immunize/immunize_settings.h"
#include "immunize/immunizer.h"
#include "platform/reg_types.h"
#include "platform/windows_target.h"

namespace kv::immunize {

struct IeRegistryTarget {
  platform::RegRoot root = platform::RegRoot::LocalMachine;
  std::string rootPath;  // "SOFTWARE\Wow6432Node", "S-1-5-21-...\Software"
  std::string name;      // shown: "\SOFTWARE", or the user
  std::string bits;      // "32", "64", "32/64"
};

// The machine targets first, then the users.
std::vector<IeRegistryTarget> ieRegistryTargets(const platform::WindowsTarget& target, bool withUsers,
                                                bool systemAccounts);

class TInternetExplorerImmunizer : public TCustomImmunizer {
 public:
  std::string GetTargetName(int index) const override;
  int GetTargetCount() const override { return static_cast<int>(targets_.size()); }
  std::string GetTargetDetails(int index) const override;

  void Check(int target, ImmunizeCounts& counts) override;
  void Immunize(int target, ImmunizeCounts& counts) override;
  void Undo(int target, ImmunizeCounts& counts) override;

 protected:
  TInternetExplorerImmunizer(platform::WindowsTarget& target, const ImmunizeSettings& settings,
                             TRequiredData required, bool withUsers, const char* className, const char* detailLabel);

  // The key below a target's software key, with a trailing "\".
  virtual std::string GetBasePath() const = 0;
  virtual void ProcessTarget(int target, ImmunizeAction action, ImmunizeCounts& counts,
                             const IeRegistryTarget& where, const std::string& keyRoot) = 0;

  // Whether the item is protected after the action. A value "name"
  // (empty: the default one) holding `value`; exclusive: the key's other
  // values go.
  bool ApplyValue(const IeRegistryTarget& where, const std::string& key, bool exclusive, ImmunizeAction action,
                  std::uint32_t value, const std::string& name);
  // Bit `bit` of the value "name". Undo clears only that bit; the value goes
  // when no bit is left, and the key when nothing else is left in it.
  bool ApplyFlag(const IeRegistryTarget& where, const std::string& key, ImmunizeAction action, std::uint32_t bit,
                 const std::string& name);
  void Log(const std::string& text) const;
  void DebugLog(const std::string& text) const;

  platform::Registry& Reg() { return target_.registry(); }
  const platform::Registry& Reg() const { return target_.registry(); }
  const ImmunizeSettings& Settings() const { return settings_; }

 private:
  void DispatchTarget(int target, ImmunizeAction action, ImmunizeCounts& counts);

  platform::WindowsTarget& target_;
  ImmunizeSettings settings_;
  std::vector<IeRegistryTarget> targets_;
  const char* className_;
  const char* detailLabel_;
};

}  // namespace kv::immunize
