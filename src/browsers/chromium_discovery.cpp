/*
 * Finds Chrome, Edge and Brave profiles for every user with a local root. For each browser in the
 * search set, addProfiles requires "User Data\Local State", reads the program version once, then
 * makes a profile of every subfolder holding "Preferences". Such a profile gets cookie, history,
 * page and bookmark paths but no cache path. context.add drops duplicates.
 */
#include "browsers/chromium_discovery.h"

#include <array>

#include "browsers/file_version.h"

namespace kv::browsers {
namespace {

struct ChromiumBrowser {
  TBrowserType type;
  std::string_view folder;   // below the local root and Program Files
  std::string_view program;  // in "Application\"
};

constexpr std::array kChromiumBrowsers{
    ChromiumBrowser{bChrome, "Google\\Chrome\\", "chrome.exe"},
    ChromiumBrowser{bEdge, "Microsoft\\Edge\\", "msedge.exe"},
    ChromiumBrowser{bBrave, "BraveSoftware\\Brave-Browser\\", "brave.exe"},
};

// The program of a per-user installation, else of one for the machine.
std::string chromiumVersion(const DiscoveryContext& context, const std::string& installation,
                            const ChromiumBrowser& browser) {
  // The per-user installation is tried first, then each program folder in order; the first
  // readable version wins, else it stays empty.
  std::vector<std::string> places{installation};
  for (const auto& programs : context.programFolders) places.push_back(programs + std::string(browser.folder));
  for (const auto& place : places) {
    const auto version = fileVersionText(context.files, place + "Application\\" + std::string(browser.program));
    if (!version.empty()) return version;
  }
  return {};
}

void addProfiles(const DiscoveryContext& context, const BrowserUser& user, const ChromiumBrowser& browser) {
  const auto installation = user.localRoot + std::string(browser.folder);
  const auto userData = installation + "User Data\\";
  if (!context.exists(userData + "Local State")) return;
  const auto version = chromiumVersion(context, installation, browser);
  // "Default" and "Profile 1", "Profile 2", ...: every folder with the
  // profile's preferences.
  for (const auto& name : context.subfolders(userData)) {
    const auto folder = userData + name + "\\";
    if (!context.exists(folder + "Preferences")) continue;
    TBrowserProfile profile;
    profile.BrowserType = browser.type;
    // E.g. "bob (Default)", the user's name with the folder name.
    profile.ProfileName = user.name + " (" + name + ")";
    profile.ProfileLocation = folder;
    profile.Version = version;
    // Since version 96 the cookies lie in "Network".
    profile.StorePath[ctCookies] =
        folder + (context.exists(folder + "Network\\Cookies") ? "Network\\Cookies" : "Cookies");
    profile.StorePath[ctHistory] = folder + "History";
    profile.StorePath[ctPages] = folder + "Preferences";
    profile.StorePath[ctBookmarks] = folder + "Bookmarks";
    // Only a newly added profile is logged; one already known at that location is dropped
    // silently.
    if (context.add(std::move(profile))) context.note("+ Added profile at " + folder + ".");
  }
}

}  // namespace

void discoverChromiumProfiles(const DiscoveryContext& context) {
  for (const auto& user : context.users) {
    // Without a local root there is no installation path to look in.
    if (user.localRoot.empty()) continue;
    for (const auto& browser : kChromiumBrowsers) {
      if (context.browsers.has(browser.type)) addProfiles(context, user, browser);
    }
  }
}

}  // namespace kv::browsers
