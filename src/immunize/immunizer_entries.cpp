/*
 * Builds the table of immunizer kinds, each with a class name, browser name, executables and a
 * factory that builds the concrete immunizer for a target. It also decides whether the hosts
 * immunizer may run on a target. Nothing is constructed here; immunizers exist only once a caller
 * invokes an entry's create.
 */
#include "immunize/immunizer_entries.h"

#include <exception>

#include "immunize/firefox_immunizers.h"
#include "immunize/hosts_immunizer.h"
#include "immunize/ie_immunizers.h"
#include "immunize/opera_immunizers.h"
#include "platform/hosts_file.h"

namespace kv::immunize {

namespace {

// T must be constructible from (WindowsTarget&, const ImmunizeSettings&). The lambda captures
// nothing, so every call of create returns a new immunizer.
template <class T>
TCustomImmunizerEntry entry(std::string className, std::string browser, std::string executables) {
  return {std::move(className), std::move(browser), std::move(executables),
          [](platform::WindowsTarget& target, const ImmunizeSettings& settings) -> std::unique_ptr<TCustomImmunizer> {
            return std::make_unique<T>(target, settings);
          }};
}

constexpr std::uint64_t kServiceDisabled = 4;

}  // namespace

std::vector<TCustomImmunizerEntry> immunizerEntries(bool withHosts) {
  std::vector<TCustomImmunizerEntry> entries;
  // The order of push_back is the order of the page, so when the hosts immunizer is included it
  // comes first.
  if (withHosts) entries.push_back(entry<TWindowsHostsImmunizer>("TWindowsHostsImmunizer", "Windows", ""));
  const std::string ie = "Internet Explorer";
  const std::string iexplore = "iexplore.exe";
  entries.push_back(entry<TInternetExplorerCookieImmunizer>("TInternetExplorerCookieImmunizer", ie, iexplore));
  entries.push_back(entry<TInternetExplorerDomainImmunizer>("TInternetExplorerDomainImmunizer", ie, iexplore));
  entries.push_back(
      entry<TInternetExplorerSecureDomainImmunizer>("TInternetExplorerSecureDomainImmunizer", ie, iexplore));
  entries.push_back(entry<TInternetExplorerIPImmunizer>("TInternetExplorerIPImmunizer", ie, iexplore));
  entries.push_back(entry<TInternetExplorerPluginImmunizer>("TInternetExplorerPluginImmunizer", ie, iexplore));
  const std::string firefox = "Firefox";
  // One ";"-separated string is shared by the four Mozilla-family immunizers.
  const std::string mozillas =
      "Firefox.exe;seamonkey.exe;beonex-comm.exe;k-meleon.exe;lolifox.exe;navigator.exe;wyzo.exe;flock.exe";
  entries.push_back(entry<TFirefoxInstallationsImmunizer>("TFirefoxInstallationsImmunizer", firefox, mozillas));
  entries.push_back(entry<TFirefoxPopupsImmunizer>("TFirefoxPopupsImmunizer", firefox, mozillas));
  entries.push_back(entry<TFirefoxCookiesImmunizer>("TFirefoxCookiesImmunizer", firefox, mozillas));
  entries.push_back(entry<TFirefoxImagesImmunizer>("TFirefoxImagesImmunizer", firefox, mozillas));
  entries.push_back(entry<TOperaPluginsImmunizer>("TOperaPluginsImmunizer", "Opera", "Opera.exe"));
  entries.push_back(entry<TOperaCookiesImmunizer>("TOperaCookiesImmunizer", "Opera", "Opera.exe"));
  entries.push_back(entry<TOperaContentImmunizer>("TOperaContentImmunizer", "Opera", "Opera.exe"));
  return entries;
}

bool hostsImmunizerAllowed(const platform::WindowsTarget& target, bool forcedOn2000) {
  // Any version other than "5.0" returns at once; the registry and the hosts file are read only on
  // that version.
  if (target.versionNumber() != "5.0") return true;
  if (forcedOn2000) return true;
  // Offline no service runs: a disabled start type is what is left to ask.
  const auto start = target.registry().numberValue(
      platform::RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Dnscache", "Start");
  if (start == kServiceDisabled) return true;
  // A hosts file that cannot be read counts as not allowed instead of throwing to the caller. With
  // 501 mapped names the result is true; with exactly 500 it is false.
  try {
    return platform::THostsFile(target).AllHosts().size() > 500;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kv::immunize
