/*
 * Runs browser discovery for TBrowserManager: it lists the target's users, finds which one is the
 * current user, then runs one timed log section per selected browser family, each adding profiles
 * through a shared DiscoveryContext. When all sections are done every profile's stores are loaded
 * with the target's time zone, faults going to the log, and an Internet Explorer cache database is
 * counted but not cleaned. LoadPages later refills only the Internet Explorer profiles' page
 * stores.
 */
#include "browsers/browser_manager.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>

#include "browsers/browser_users.h"
#include "browsers/chromium_discovery.h"
#include "browsers/discovery_context.h"
#include "browsers/ie_discovery.h"
#include "browsers/ie_pages.h"
#include "browsers/mozilla_discovery.h"
#include "browsers/opera_discovery.h"
#include "browsers/store_loading.h"
#include "browsers/target_time_zone.h"
#include "browsers/web_cache.h"

namespace kv::browsers {
namespace {

// Runs one section: its header, its steps, the time it took; an error ends
// the section (and the steps after it in the same section).
void runSection(const DiscoveryContext& context, const char* header,
                std::initializer_list<std::function<void(const DiscoveryContext&)>> steps) {
  // The time covers the header and all steps, even when a step throws.
  const auto start = std::chrono::steady_clock::now();
  context.note(header);
  try {
    for (const auto& step : steps) step(context);
  } catch (const std::exception& error) {
    // Steps after the failing one in this section are skipped, but later sections still run.
    context.note(std::string("- ") + error.what());
  }
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // E.g. 1234 ms prints as "01.234 seconds"; the blank line after it separates sections.
  char took[64];
  std::snprintf(took, sizeof took, "i Browser detection took %02lld.%03lld seconds.", static_cast<long long>(millis / 1000),
                static_cast<long long>(millis % 1000));
  context.note(took);
  context.note("");
}

// The cache database of Internet Explorer 10 and later is shown, never
// cleaned: what it holds, by container.
void noteWebCache(const DiscoveryContext& context, const TBrowserProfile& profile) {
  // A profile without a cache database path adds no line.
  if (profile.WebCachePath.empty()) return;
  try {
    const auto entries = listWebCache(context.files, profile.WebCachePath);
    // std::map keeps containers sorted by name, so counts read like "A 2, B 5".
    std::map<std::string, std::size_t> byContainer;
    for (const auto& entry : entries) ++byContainer[entry.container];
    std::string counts;
    for (const auto& [container, count] : byContainer) {
      counts += (counts.empty() ? "" : ", ") + container + " " + std::to_string(count);
    }
    context.note("i " + profile.ProfileCaption(false) + ": " + profile.WebCachePath + " holds " +
                 std::to_string(entries.size()) + " entries" + (counts.empty() ? "" : " (" + counts + ")") +
                 "; it is listed only, not cleaned.");
  } catch (const std::exception& error) {
    context.note(std::string("- ") + error.what());
  }
}

// Reads ProgramFiles and ProgramFiles(x86) from the target's environment, skipping unset or empty
// ones, each given a trailing slash.
std::vector<std::string> programFolders(const platform::WindowsTarget& target) {
  std::vector<std::string> folders;
  const auto environment = target.environment();
  for (const char* name : {"ProgramFiles", "ProgramFiles(x86)"}) {
    const auto it = environment.find(name);
    if (it != environment.end() && !it->second.empty()) folders.push_back(withSlash(it->second));
  }
  return folders;
}

}  // namespace

TBrowserManager::TBrowserManager(const platform::WindowsTarget& target, BrowserSet browsers)
    : files_(target.drives()), browsers_(browsers) {
  // With no browser selected nothing is probed, so the log and profile list stay empty.
  if (browsers_.empty()) return;
  // currentUser starts at -1, meaning none, and stays so when the target's current user is not
  // among the listed users.
  DiscoveryContext context{target.registry(), files_, browsers_, {}, -1, programFolders(target), log_, profiles_};
  context.note("[ Users ]");
  context.users = browserUsers(target, files_, log_);
  context.note("");
  if (const auto* current = target.currentUser()) {
    for (std::size_t i = 0; i < context.users.size(); ++i) {
      // Matched by SID; should two users share one, the last of them wins.
      if (context.users[i].sid == current->sid) context.currentUser = static_cast<int>(i);
    }
  }
  if (browsers_.has(bInternetExplorer)) {
    runSection(context, "[ Internet Explorer ]", {discoverInternetExplorer});
  }
  // Any of the three Opera kinds runs both Opera sections.
  if (browsers_.has(bOpera) || browsers_.has(bOpera7) || browsers_.has(bOperaApp)) {
    runSection(context, "[ Opera ]", {discoverOperaProfiles});
    runSection(context, "[ Opera Portable ]", {discoverPortableOpera});
  }
  // Thunderbird is checked on its own as well as the Mozilla family; the portable section runs
  // only when Firefox is selected.
  if (browsers_.sharesWith(MozillaFamilySet) || browsers_.has(bThunderbird)) {
    runSection(context, "[ Mozilla Firefox & compatibles ]", {discoverMozillaProfiles});
    if (browsers_.has(bFirefox)) runSection(context, "[ Mozilla Firefox Portable & compatibles ]", {discoverPortableFirefox});
  }
  if (browsers_.sharesWith(ChromiumFamilySet)) {
    runSection(context, "[ Chromium family ]", {discoverChromiumProfiles});
  }
  // The time zone is read once and used for every profile.
  const auto zone = TargetTimeZone::read(target.registry());
  // Runs after all sections, so profiles from every family are loaded alike; faults collected by
  // loadStores are logged per profile.
  for (auto& profile : profiles_) {
    std::vector<std::string> faults;
    loadStores(files_, zone, profile, faults);
    for (const auto& fault : faults) context.note("- " + fault);
    noteWebCache(context, profile);
  }
}

void TBrowserManager::LoadPages(const platform::Registry& registry, std::vector<std::string> pageList) {
  // The list is kept even when no Internet Explorer profile exists.
  pages_ = std::move(pageList);
  for (auto& profile : profiles_) {
    if (profile.BrowserType != bInternetExplorer) continue;
    // Replaces that profile's whole page store with what readIePages returns.
    profile.StoreItems[ctPages].items() = readIePages(registry, profile, pages_);
  }
}

}  // namespace kv::browsers
