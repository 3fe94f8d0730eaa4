// The five Internet Explorer immunizers: cookie decisions, restricted
// domains (plain and under the enhanced security configuration), restricted
// address ranges and ActiveX kill bits.
#pragma once

#include <string>

#include "immunize/ie_immunizer.h"

namespace kv::immunize {

// One key per item below the base path.
class TInternetExplorerKeyImmunizer : public TInternetExplorerImmunizer {
 protected:
  using TInternetExplorerImmunizer::TInternetExplorerImmunizer;
  void ProcessTarget(int target, ImmunizeAction action, ImmunizeCounts& counts, const IeRegistryTarget& where,
                     const std::string& keyRoot) override;
  // The item's key below the base path.
  virtual std::string ItemPath(const std::string& item) const { return item; }
  virtual bool ApplyItem(const IeRegistryTarget& where, const std::string& key, ImmunizeAction action) = 0;
};

// Per-site cookie decision "block" (5) in the P3P history.
class TInternetExplorerCookieImmunizer : public TInternetExplorerKeyImmunizer {
 public:
  TInternetExplorerCookieImmunizer(platform::WindowsTarget& target, const ImmunizeSettings& settings);

 protected:
  std::string GetBasePath() const override;
  bool ApplyItem(const IeRegistryTarget& where, const std::string& key, ImmunizeAction action) override;
};

// The restricted zone (4) for every scheme of the domain.
class TInternetExplorerDomainImmunizer : public TInternetExplorerKeyImmunizer {
 public:
  TInternetExplorerDomainImmunizer(platform::WindowsTarget& target, const ImmunizeSettings& settings);

 protected:
  TInternetExplorerDomainImmunizer(platform::WindowsTarget& target, const ImmunizeSettings& settings,
                                   const char* className, const char* detailLabel);
  std::string GetBasePath() const override;
  std::string ItemPath(const std::string& item) const override;
  bool ApplyItem(const IeRegistryTarget& where, const std::string& key, ImmunizeAction action) override;
};

class TInternetExplorerSecureDomainImmunizer : public TInternetExplorerDomainImmunizer {
 public:
  TInternetExplorerSecureDomainImmunizer(platform::WindowsTarget& target, const ImmunizeSettings& settings);

 protected:
  std::string GetBasePath() const override;
};

// The kill bit (0x400) of a control; machine targets only.
class TInternetExplorerPluginImmunizer : public TInternetExplorerKeyImmunizer {
 public:
  TInternetExplorerPluginImmunizer(platform::WindowsTarget& target, const ImmunizeSettings& settings);

 protected:
  std::string GetBasePath() const override;
  bool ApplyItem(const IeRegistryTarget& where, const std::string& key, ImmunizeAction action) override;
};

// Restricted addresses as numbered range keys "Range1", "Range2", ...,
// kept numbered without gaps.
class TInternetExplorerIPImmunizer : public TInternetExplorerImmunizer {
 public:
  TInternetExplorerIPImmunizer(platform::WindowsTarget& target, const ImmunizeSettings& settings);

 protected:
  std::string GetBasePath() const override;
  void ProcessTarget(int target, ImmunizeAction action, ImmunizeCounts& counts, const IeRegistryTarget& where,
                     const std::string& keyRoot) override;

 private:
  bool IsRangeOf(const IeRegistryTarget& where, const std::string& key, const std::string& address) const;
  void Renumber(const IeRegistryTarget& where, const std::string& rangesKey);
};

}  // namespace kv::immunize
