/*
 * Finds Opera profile folders and registers each as a browser profile. Candidates come from the
 * App Paths entry for Opera.exe, Opera-named subfolders of the program folders, each user's
 * roaming Opera folders, and path-like string values under the user's Opera Software registry key.
 * Queue::probe keeps only folders that hold the expected marker files, and it drops repeats by
 * case-folded path. discoverOperaProfiles then turns each queued candidate into a profile with its
 * type, owner, version and store paths. discoverPortableOpera adds portable installations on its
 * own, without the queue.
 */
#include "browsers/opera_discovery.h"

#include <array>
#include <map>
#include <optional>

#include "browsers/file_version.h"
#include "browsers/mozilla_discovery.h"
#include "config/ini_file.h"
#include "platform/reg_types.h"
#include "platform/text_codec.h"

namespace kv::browsers {
namespace {

using platform::RegRoot;

// Opera's settings files are small.
constexpr std::uint64_t kMaxSettingsFile = 4ull << 20;

// Relative to a user's roaming root; every entry is probed for each user who has one, whether or
// not the folder exists.
constexpr std::array<std::string_view, 7> kVersionFolders{
    "Opera\\Opera\\profile\\",   "Opera\\Opera7\\profile\\",  "Opera\\Opera75\\profile\\",
    "Opera\\Opera80\\profile\\", "Opera\\Opera90\\profile\\", "Opera\\Opera95\\profile\\",
    "Opera\\Opera96\\profile\\",
};

struct Candidate {
  // Kept in the case it was found in, ending in a backslash, since file names are appended to it
  // directly.
  std::string folder;
  std::string owner;  // the user whose data it is, or who plays the current user
};

// Collects the qualifying folders in a map keyed by the case-folded path, so a folder reached
// twice under different spellings is queued once.
class Queue {
 public:
  explicit Queue(const DiscoveryContext& context) : context_(context) {}

  // The marker files depend on whether the context's browsers include bOperaApp: then the
  // program's own files are looked for, otherwise the settings files of a profile.
  void probe(const std::string& folder, const std::string& owner) {
    context_.note(". Probing possible profile in " + folder + "...");
    if (!context_.isFolder(folder)) return;
    const bool application = context_.browsers.has(bOperaApp);
    const bool qualifies = application
                               ? context_.exists(folder + "plugin-ignore.ini") || context_.exists(folder + "Opera.exe")
                               : context_.exists(folder + "opera6.ini") || context_.exists(folder + "opera.ini");
    if (!qualifies) return;
    // emplace never overwrites, so the first probe of a folder fixes its owner; machine-wide
    // probes run before the per-user ones and so win.
    if (queued_.emplace(platform::foldCase(folder), Candidate{folder, owner}).second) {
      context_.note(". Queued detected profile in " + folder + "...");
    }
  }
  const std::map<std::string, Candidate>& queued() const { return queued_; }

 private:
  const DiscoveryContext& context_;
  std::map<std::string, Candidate> queued_;
};

// Expects a folder ending in a backslash; searching from size() - 2 skips that trailing one. For
// example, "C:\Opera\profile\" gives "C:\Opera\", and a folder with no earlier backslash comes
// back unchanged.
std::string parentFolder(const std::string& folder) {
  const auto cut = folder.rfind('\\', folder.size() - 2);
  return cut == std::string::npos ? folder : folder.substr(0, cut + 1);
}

// The program's folder as the settings name it: the skin or toolbar file
// lies below it, in "skin\" or "defaults\".
std::optional<std::string> programFolderFromSettings(const DiscoveryContext& context, const std::string& folder) {
  // Only the first settings file that can be read is consulted: the return after the inner loop
  // ends the search even when neither setting names a folder.
  for (const char* name : {"opera6.ini", "opera.ini"}) {
    const auto bytes = context.files.readFile(folder + name, kMaxSettingsFile);
    if (!bytes) continue;
    const auto settings = config::IniFile::parse(std::string(bytes.value().begin(), bytes.value().end()));
    struct Setting {
      const char* key;
      const char* below;
    };
    // Button Set is tried before Toolbar Configuration.
    for (const auto setting : {Setting{"Button Set", "skin"}, Setting{"Toolbar Configuration", "defaults"}}) {
      const auto value = settings.read("User Prefs", setting.key);
      if (!value || value->empty()) continue;
      const auto at = platform::foldCase(*value).find(platform::foldCase(setting.below));
      // The cut is the last backslash before the case-insensitive match, or the value's last
      // backslash when there is no match. For example, "C:\Opera\skin\standard.zip" matches "skin"
      // and gives "C:\Opera\".
      const auto cut = at == std::string::npos ? value->rfind('\\') : value->rfind('\\', at);
      if (cut != std::string::npos) return value->substr(0, cut + 1);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// The program lies in the profile folder, where its settings say, or, for
// "...\profile\", above it.
std::string operaVersion(const DiscoveryContext& context, const std::string& folder) {
  // Places are tried in order: the profile folder, the folder from the settings, then the parent
  // folder. The first Opera.exe with a version string wins, and an empty string means none was
  // found.
  std::vector<std::string> places{folder};
  if (auto named = programFolderFromSettings(context, folder)) places.push_back(*named);
  places.push_back(parentFolder(folder));
  for (const auto& place : places) {
    auto version = fileVersionText(context.files, place + "Opera.exe");
    if (!version.empty()) return version;
  }
  return {};
}

// History prefers global_history.dat and falls back to global.dat only when that file exists and
// the first does not. The pages file and the bookmarks file likewise prefer their version-6 names
// when those files exist.
void setStores(const DiscoveryContext& context, TBrowserProfile& profile) {
  const auto& at = profile.ProfileLocation;
  profile.StorePath[ctCache] = at + "Cache4\\";
  profile.StorePath[ctCookies] = at + "cookies4.dat";
  profile.StorePath[ctHistory] = at + "global_history.dat";
  if (!context.exists(at + "global_history.dat") && context.exists(at + "global.dat")) {
    profile.StorePath[ctHistory] = at + "global.dat";
  }
  profile.StorePath[ctPages] = at + (context.exists(at + "Opera6.ini") ? "Opera6.ini" : "Opera.ini");
  profile.StorePath[ctBookmarks] = at + "Opera5.adr";
  if (context.exists(at + "Opera6.adr")) profile.StorePath[ctBookmarks] = at + "Opera6.adr";
}

// A folded path such as "...\OPERA75\PROFILE\" contains "OPERA7" and is typed at once. The plain
// "Opera\Opera\profile\" folder falls through to the check for the version-6 settings files.
TBrowserType operaType(const DiscoveryContext& context, const std::string& folder) {
  const auto folded = platform::foldCase(folder);
  for (const char* marker : {"OPERA7", "OPERA8", "OPERA9"}) {
    if (folded.find(marker) != std::string::npos) return bOpera7;
  }
  return context.exists(folder + "opera6.ini") || context.exists(folder + "operadef6.ini") ? bOpera7 : bOpera;
}

void probeUserCandidates(const DiscoveryContext& context, const BrowserUser& user, Queue& queue) {
  if (!user.roamingRoot.empty()) {
    // Every subfolder of the roaming Opera folder has its "profile\" subfolder probed.
    for (const auto& name : context.subfolders(user.roamingRoot + "Opera\\")) {
      queue.probe(user.roamingRoot + "Opera\\" + name + "\\profile\\", user.name);
    }
    for (const auto folder : kVersionFolders) queue.probe(user.roamingRoot + std::string(folder), user.name);
  }
  const auto key = user.sid + "\\Software\\Opera Software";
  for (const auto& value : context.registry.values(RegRoot::Users, key)) {
    if (value.type != platform::REG_SZ_T && value.type != platform::REG_EXPAND_SZ_T) continue;
    const auto folder = platform::regDataAsString(value.data);
    // Only non-empty string values containing a colon are taken as folders; each is passed through
    // withSlash before probing.
    if (!folder.empty() && folder.find(':') != std::string::npos) queue.probe(withSlash(folder), user.name);
  }
}

}  // namespace

void discoverOperaProfiles(const DiscoveryContext& context) {
  Queue queue(context);
  // The current user's name, or empty when currentUser is negative.
  const std::string machineOwner = context.currentUser >= 0 ? context.users[context.currentUser].name : "";
  const auto appPath =
      context.registry.stringValue(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Opera.exe", "");
  // Only an App Paths value with a backslash yields a folder; both the program's folder and its
  // "profile\" subfolder are probed.
  if (appPath && !appPath->empty() && appPath->rfind('\\') != std::string::npos) {
    const auto folder = appPath->substr(0, appPath->rfind('\\') + 1);
    queue.probe(folder, machineOwner);
    queue.probe(folder + "profile\\", machineOwner);
  }
  // In each program folder, subfolders starting with "Opera", both directly and under "Opera\",
  // are probed themselves and through their "profile\" subfolder.
  for (const auto& programs : context.programFolders) {
    for (const auto& name : context.subfolders(programs)) {
      if (!platform::startsWithNoCase(name, "Opera")) continue;
      queue.probe(programs + name + "\\", machineOwner);
      queue.probe(programs + name + "\\profile\\", machineOwner);
    }
    for (const auto& name : context.subfolders(programs + "Opera\\")) {
      if (!platform::startsWithNoCase(name, "Opera")) continue;
      queue.probe(programs + "Opera\\" + name + "\\", machineOwner);
      queue.probe(programs + "Opera\\" + name + "\\profile\\", machineOwner);
    }
  }
  for (const auto& user : context.users) probeUserCandidates(context, user, queue);

  // The map yields candidates in case-folded path order, not in the order they were probed.
  for (const auto& [key, candidate] : queue.queued()) {
    TBrowserProfile profile;
    profile.BrowserType = operaType(context, candidate.folder);
    profile.ProfileName = candidate.owner;
    profile.ProfileLocation = candidate.folder;
    profile.Version = operaVersion(context, candidate.folder);
    setStores(context, profile);
    // The note is written only when the context accepts the profile.
    if (context.add(std::move(profile))) context.note("+ Added profile in " + candidate.folder + ".");
  }
}

void discoverPortableOpera(const DiscoveryContext& context) {
  for (const auto& folder : portableFolders(context.registry, "Opera")) {
    // A folder counts as a portable installation only when it holds both operausb.exe and op.com;
    // the version is read from op.com.
    if (!context.exists(folder + "operausb.exe") || !context.exists(folder + "op.com")) continue;
    TBrowserProfile profile;
    profile.BrowserType = bOpera7;
    profile.ProfileName = "Mobile Profile";
    profile.ProfileLocation = folder + "profile\\";
    profile.Version = fileVersionText(context.files, folder + "op.com");
    setStores(context, profile);
    if (context.add(std::move(profile))) context.note("+ Added profile at " + folder + ".");
  }
}

}  // namespace kv::browsers
