/*
 * Builds one browser profile per listed user whose registry hive holds the Shell Folders key. The
 * browser version is read once from the machine hive and shared by every profile, and the store
 * folders come from that user's shell folder values. Each profile is handed to the context, which
 * reports whether it was taken.
 */
#include "browsers/ie_discovery.h"

#include "browsers/web_cache.h"

namespace kv::browsers {

void discoverInternetExplorer(const DiscoveryContext& context) {
  using platform::RegRoot;
  const auto version =
      context.registry.stringValue(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer", "Version");
  for (const auto& user : context.users) {
    context.note(". Probing entry for user SID " + user.sid + "...");
    const auto shellFolders = user.sid + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    // Users whose hive is not loaded or lacks this key get no profile, and nothing is noted for
    // them.
    if (!context.registry.keyExists(RegRoot::Users, shellFolders)) continue;
    const auto folder = [&](const char* name) {
      // A missing value is read as an empty string before the slash is added.
      return withSlash(context.registry.stringValue(RegRoot::Users, shellFolders, name).value_or(""));
    };
    TBrowserProfile profile;
    profile.BrowserType = bInternetExplorer;
    profile.ProfileName = user.name;
    profile.ProfileLocation = "HKU\\" + user.sid + "\\";
    profile.Version = version.value_or("");
    profile.StorePath[ctCache] = folder("Cache");
    profile.StorePath[ctCookies] = folder("Cookies");
    profile.StorePath[ctHistory] = folder("History");
    profile.StorePath[ctBookmarks] = folder("Favorites");
    // The web cache database is recorded only when it exists under the local application-data
    // folder; otherwise WebCachePath keeps its default.
    if (const auto local = folder("Local AppData"); !local.empty()) {
      const auto database = local + std::string(kWebCacheFile);
      if (context.exists(database)) profile.WebCachePath = database;
    }
    // add returns false when the context does not take the profile, and then no note is written.
    if (context.add(std::move(profile))) context.note("+ Added entry for " + user.name + ".");
  }
}

}  // namespace kv::browsers
