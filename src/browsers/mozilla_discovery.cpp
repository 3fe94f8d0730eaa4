/*
 * Finds profiles of the Mozilla family in three passes that feed one map of references: lists
 * under program folders, then per-user client registry files and profiles.ini lists, chosen by
 * which browsers are selected. References are keyed by folded name and folder, so duplicates
 * collapse. makeProfile then checks each folder for prefs.js and settles its store files and cache
 * folder. Portable installations are found separately, from folder lists kept in a registry value,
 * and each is checked for its executables and profile.
 */
#include "browsers/mozilla_discovery.h"

#include <algorithm>
#include <array>
#include <map>

#include "browsers/file_version.h"
#include "browsers/ns_registry.h"
#include "config/ini_file.h"
#include "platform/reg_types.h"
#include "platform/text_codec.h"

namespace kv::browsers {
namespace {

using platform::RegRoot;

// Profile lists and client registry files are a few kilobytes.
constexpr std::uint64_t kMaxListFile = 4ull << 20;

// registryFile reads Common\Profiles with directory values, registryFileUsers reads Users with
// ProfileLocation values, and profileList is an INI file.
enum class ListKind { registryFile, registryFileUsers, profileList };

// condition is tested against the selected browsers with sharesWith before any name is probed.
// type is what found profiles are tagged with. Unused name slots stay empty and are skipped.
struct ProbedFiles {
  BrowserSet condition;
  std::array<std::string_view, 6> names;
  ListKind kind;
  TBrowserType type;
};

// Which files under each user's application-data root name profiles.
const std::array kProbedFiles{
    ProbedFiles{{bMozilla, bNetscape6, bNetscape4, bKMeleon},
                {"Phoenix\\registry.dat", "Roaming\\Phoenix\\registry.dat", "Local\\Phoenix\\registry.dat"},
                ListKind::registryFile, bFirebird},
    ProbedFiles{{bMozilla, bNetscape6, bNetscape4, bKMeleon},
                {"Mozilla\\registry.dat", "Roaming\\Mozilla\\registry.dat", "Local\\Mozilla\\registry.dat"},
                ListKind::registryFile, bMozilla},
    ProbedFiles{{bKMeleon},
                {"K-Meleon\\registry.dat", "Roaming\\K-Meleon\\registry.dat", "Local\\K-Meleon\\registry.dat"},
                ListKind::registryFile, bKMeleon},
    ProbedFiles{{bBeonex},
                {"Beonex\\registry.dat", "Roaming\\Beonex\\registry.dat", "Local\\Beonex\\registry.dat"},
                ListKind::registryFile, bBeonex},
    ProbedFiles{{bFirebird},
                {"Firebird\\registry.dat", "Local\\Firebird\\registry.dat", "Roaming\\Firebird\\registry.dat"},
                ListKind::registryFile, bFirebird},
    ProbedFiles{{bNetscape4}, {"nsreg.dat", "Local\\nsreg.dat", "Roaming\\nsreg.dat"}, ListKind::registryFileUsers,
                bNetscape4},
    ProbedFiles{{bFirefox},
                {"Mozilla\\Firefox\\profiles.ini", "Local\\Mozilla\\Firefox\\profiles.ini",
                 "Roaming\\Mozilla\\Firefox\\profiles.ini"},
                ListKind::profileList, bFirefox},
    ProbedFiles{{bNetscape6},
                {"Netscape\\Navigator\\profiles.ini", "Local\\Netscape\\Navigator\\profiles.ini",
                 "Roaming\\Netscape\\Navigator\\profiles.ini"},
                ListKind::profileList, bNetscape6},
    ProbedFiles{{bFlock},
                {"Flock\\Browser\\profiles.ini", "Local\\Flock\\Browser\\profiles.ini",
                 "Roaming\\Flock\\Browser\\profiles.ini"},
                ListKind::profileList, bFlock},
    ProbedFiles{{bLolifox},
                {"altimit-dev\\lolifox\\profiles.ini", "Local\\altimit-dev\\lolifox\\profiles.ini",
                 "Roaming\\altimit-dev\\lolifox\\profiles.ini", "kyobu-senbi\\lolifox\\profiles.ini",
                 "Local\\kyobu-senbi\\lolifox\\profiles.ini", "Roaming\\kyobu-senbi\\lolifox\\profiles.ini"},
                ListKind::profileList, bLolifox},
    ProbedFiles{{bWyzo},
                {"Wyzo\\Data\\profiles.ini", "Local\\Wyzo\\Data\\profiles.ini", "Roaming\\Wyzo\\Data\\profiles.ini"},
                ListKind::profileList, bWyzo},
    ProbedFiles{{bThunderbird},
                {"Thunderbird\\profiles.ini", "Local\\Thunderbird\\profiles.ini",
                 "Roaming\\Thunderbird\\profiles.ini"},
                ListKind::profileList, bFirefox},
};

// roamingRoot and localRoot are set only when the folder lies under the user's roaming root.
// relativePath then holds the rest; otherwise it holds the whole folder. Either way roamingRoot +
// relativePath gives the folder back.
struct Reference {
  TBrowserType type = bFirefox;
  std::string name;  // "bob (default)"
  std::string roamingRoot;
  std::string localRoot;
  std::string relativePath;
};

// References by their key: the name and the folder, without regard to case,
// so one profile reached through two roots is listed once.
using References = std::map<std::string, Reference>;

void addReference(References& refs, const BrowserUser* user, TBrowserType type, std::string name,
                  std::string folder) {
  folder = withSlash(std::move(folder));
  Reference ref{type, std::move(name), {}, {}, folder};
  // Splitting off the roaming root lets makeProfile look for the same relative path under the
  // local root when it seeks the cache.
  if (user && !user->roamingRoot.empty() && platform::startsWithNoCase(folder, user->roamingRoot)) {
    ref.roamingRoot = user->roamingRoot;
    ref.localRoot = user->localRoot;
    ref.relativePath = folder.substr(user->roamingRoot.size());
  }
  // emplace keeps the first reference with a key and drops any later one. For example, "bob
  // (default)=C:\P\" and "BOB (Default)=c:\p\" fold to one key.
  refs.emplace(platform::foldCase(ref.name + "=" + folder), std::move(ref));
}

std::optional<std::string> readText(const DiscoveryContext& context, const std::string& path) {
  const auto bytes = context.files.readFile(path, kMaxListFile);
  if (!bytes) return std::nullopt;
  return std::string(bytes.value().begin(), bytes.value().end());
}

// Without a user, as for lists under program folders, the entry name is used alone.
std::string qualified(const BrowserUser* user, const std::string& name) {
  return user ? user->name + " (" + name + ")" : name;
}

void readRegistryFile(const DiscoveryContext& context, const std::string& path, ListKind kind,
                      TBrowserType type, const BrowserUser* user, References& refs) {
  const auto bytes = context.files.readFile(path, kMaxListFile);
  if (!bytes) return;
  // The note comes only after a successful read, so probing the many candidate paths that do not
  // exist stays quiet.
  context.note(". Probing Netscape registry file at " + path + "...");
  const auto registry = NsRegistry::parse(bytes.value());
  const bool users = kind == ListKind::registryFileUsers;
  const std::string branch = users ? "Users" : "Common\\Profiles";
  for (const auto& entry : registry.keyNames(branch)) {
    // Keys without a folder value, or with an empty one, are skipped.
    const auto folder = registry.value(branch + "\\" + entry, users ? "ProfileLocation" : "directory");
    if (!folder || folder->empty()) continue;
    addReference(refs, user, type, qualified(user, entry), *folder);
    context.note("+ Added profile for user " + entry + " (" + path + ").");
  }
}

void readProfileList(const DiscoveryContext& context, const std::string& path, TBrowserType type,
                     const BrowserUser& user, References& refs) {
  const auto text = readText(context, path);
  if (!text) return;
  context.note(". Probing profile ini file file at " + path + "...");
  const auto ini = config::IniFile::parse(*text);
  // listFolder keeps its trailing backslash. When the path has no backslash, rfind gives npos,
  // npos + 1 wraps to 0, and the folder is empty.
  const auto listFolder = path.substr(0, path.rfind('\\') + 1);
  for (const auto& section : ini.sectionNames()) {
    // Only sections whose names start with PROFILE, in any case (such as [Profile0]), describe
    // profiles; [General] and the rest are skipped.
    if (!platform::startsWithNoCase(section, "PROFILE")) continue;
    auto folder = ini.read(section, "Path").value_or("");
    if (folder.empty()) continue;
    // Paths in the list use forward slashes. A path is joined to the list's own folder only when
    // IsRelative is exactly "1". For example, Path=Profiles/abc.default becomes <list
    // folder>Profiles\abc.default\.
    std::replace(folder.begin(), folder.end(), '/', '\\');
    if (ini.read(section, "IsRelative").value_or("") == "1") folder = listFolder + folder;
    folder = withSlash(folder);
    context.note(". Found profile reference to " + folder + ".");
    // The profile's Name value is used, or the section name when there is none.
    addReference(refs, &user, type, qualified(&user, ini.read(section, "Name").value_or(section)), folder);
  }
}

void makeProfile(const DiscoveryContext& context, const Reference& ref) {
  const auto folder = ref.roamingRoot + ref.relativePath;
  // A folder without prefs.js is not a profile and is dropped without a note.
  if (!context.exists(folder + "prefs.js")) return;
  TBrowserProfile profile;
  profile.BrowserType = ref.type;
  profile.ProfileName = ref.name;
  profile.ProfileLocation = folder;
  // cookies.sqlite decides the store format: with it, cookies and bookmarks come from the sqlite
  // databases; without it, from the text files.
  if (context.exists(folder + "cookies.sqlite")) {
    profile.StorePath[ctCookies] = folder + "cookies.sqlite";
    profile.StorePath[ctBookmarks] = folder + "places.sqlite";
    profile.VersionTag = ProfileVersionTag::sqliteStores;
    context.note("i cookies.sqlite detected, assuming profile is Firefox 3.0 or equivalent.");
  } else {
    profile.StorePath[ctCookies] = folder + "cookies.txt";
    profile.StorePath[ctBookmarks] = folder + "bookmarks.html";
    profile.VersionTag = ProfileVersionTag::textStores;
    context.note("i NO cookies.sqlite detected, assuming profile is Firefox 2.0 or equivalent.");
  }
  // Later versions keep the cache below the local root, the newest in "cache2".
  profile.StorePath[ctCache] = folder + "Cache\\";
  // The roaming Cache folder wins when it exists. Otherwise the local root is tried with Cache,
  // then cache2; if neither exists, the roaming path stays set even though it is missing.
  if (!context.isFolder(profile.StorePath[ctCache]) && !ref.localRoot.empty()) {
    for (const char* name : {"Cache\\", "cache2\\"}) {
      const auto local = ref.localRoot + ref.relativePath + name;
      if (context.isFolder(local)) {
        profile.StorePath[ctCache] = local;
        break;
      }
    }
  }
  profile.StorePath[ctPages] = folder + "prefs.js";
  // Only profiles of type bNetscape4 keep their history in netscape.hst.
  profile.StorePath[ctHistory] = folder + (ref.type == bNetscape4 ? "netscape.hst" : "history.dat");
  if (context.add(std::move(profile))) context.note("+ Added Mozilla profile at " + folder + ".");
}

}  // namespace

std::vector<std::string> portableFolders(const platform::Registry& registry, std::string_view valueName) {
  std::vector<std::string> folders;
  // The machine value is read first, then the current user's. Their folders are concatenated
  // without removing duplicates.
  for (const auto root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
    const auto value = registry.value(root, "Software\\Brenwick Limited\\PortableSupport", valueName);
    if (!value) continue;
    std::vector<std::string> lines;
    if (value->type == platform::REG_MULTI_SZ_T) {
      lines = platform::regDataAsMultiString(value->data);
    } else {
      std::string text = platform::regDataAsString(value->data);
      std::size_t start = 0;
      // Using <= lets an empty text, or a trailing line break, yield one final empty line. A CRLF
      // pair splits twice and leaves an empty piece between the two breaks. Empty pieces are
      // dropped below.
      while (start <= text.size()) {
        const auto end = text.find_first_of("\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
    for (auto& line : lines) {
      if (!line.empty()) folders.push_back(withSlash(line));
    }
  }
  return folders;
}

void discoverMozillaProfiles(const DiscoveryContext& context) {
  References refs;
  // Lists under program folders have no user, so their profiles get no roaming split and no
  // user-name prefix.
  if (context.browsers.has(bKMeleon)) {
    for (const auto& programs : context.programFolders) {
      for (const char* name : {"K-Meleon\\Profiles\\profiles.dat", "K-Meleon\\Profiles\\registry.dat"}) {
        readRegistryFile(context, programs + name, ListKind::registryFile, bKMeleon, nullptr, refs);
      }
    }
  }
  for (const auto& user : context.users) {
    // Users without a roaming root are skipped, since every probed path is relative to it.
    if (user.roamingRoot.empty()) continue;
    for (const auto& probed : kProbedFiles) {
      if (!context.browsers.sharesWith(probed.condition)) continue;
      for (const auto name : probed.names) {
        if (name.empty()) continue;
        const auto path = user.roamingRoot + std::string(name);
        if (probed.kind == ListKind::profileList) {
          readProfileList(context, path, probed.type, user, refs);
        } else {
          readRegistryFile(context, path, probed.kind, probed.type, &user, refs);
        }
      }
    }
  }
  // Profiles are made in key order, that is sorted by folded name and folder, not in the order
  // they were found.
  for (const auto& [key, ref] : refs) makeProfile(context, ref);
}

void discoverPortableFirefox(const DiscoveryContext& context) {
  for (const auto& folder : portableFolders(context.registry, "Firefox")) {
    // All three files must exist: the launcher, the browser executable and the profile's prefs.js.
    if (!context.exists(folder + "FirefoxPortable.exe") || !context.exists(folder + "App\\Firefox\\firefox.exe") ||
        !context.exists(folder + "Data\\profile\\prefs.js")) {
      continue;
    }
    TBrowserProfile profile;
    profile.BrowserType = bFirefox;
    profile.ProfileName = "Mobile Profile";
    profile.ProfileLocation = folder + "Data\\profile\\";
    const auto& at = profile.ProfileLocation;
    const bool sqlite = context.exists(at + "cookies.sqlite");
    profile.StorePath[ctCookies] = at + (sqlite ? "cookies.sqlite" : "cookies.txt");
    profile.StorePath[ctBookmarks] = at + (sqlite ? "places.sqlite" : "bookmarks.html");
    profile.VersionTag = sqlite ? ProfileVersionTag::sqliteStores : ProfileVersionTag::textStores;
    profile.StorePath[ctPages] = at + "prefs.js";
    profile.StorePath[ctHistory] = at + "history.dat";
    profile.Version = fileVersionText(context.files, folder + "App\\Firefox\\firefox.exe");
    if (context.add(std::move(profile))) context.note("+ Added profile at " + folder + ".");
  }
}

}  // namespace kv::browsers
