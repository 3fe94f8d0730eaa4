/*
 * Builds the list of target users whose browsers are searched and finds each one's roaming and
 * local application-data roots. browserUsers skips service accounts, then findRoots tries the
 * user's hive in a fixed order: shell folders, volatile environment, stored environment, the GDI+
 * key. Only when those fail does it look at the profile folder's own layout. Each hit goes to the
 * log, and a missing local root is derived from the roaming one.
 */
#include "browsers/browser_users.h"

#include <array>

#include "platform/text_codec.h"

namespace kv::browsers {
namespace {

using platform::RegRoot;

constexpr std::string_view kShellFolders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

bool isFolder(const platform::FileOps& files, const std::string& path) {
  const auto info = files.info(path);
  return info.ok() && info.value().isDirectory();
}

// A root of just "\" is no root.
std::string root(std::optional<std::string> value) {
  // A missing or empty value gives an empty root; any other value gets a trailing "\".
  if (!value) return {};
  auto path = withSlash(*value);
  return path == "\\" ? std::string() : path;
}

// Only fills a missing local root, so one read from the shell folders wins over one derived from
// the roaming path.
void replaceRoaming(BrowserUser& user) {
  if (user.localRoot.empty()) user.localRoot = localRootBeside(user.roamingRoot);
}

void findRoots(const platform::Registry& registry, const platform::FileOps& files, BrowserUser& user,
               std::vector<std::string>& log) {
  const std::string hku = user.sid;
  user.roamingRoot = root(registry.stringValue(RegRoot::Users, hku + std::string(kShellFolders), "AppData"));
  user.localRoot = root(registry.stringValue(RegRoot::Users, hku + std::string(kShellFolders), "Local AppData"));
  if (!user.roamingRoot.empty()) log.push_back(". A: Found Shell Folder AppData registry information: " + user.roamingRoot);
  if (!user.localRoot.empty()) {
    log.push_back(". A: Found Shell Folder Local AppData registry information: " + user.localRoot);
  }
  struct Step {
    const char* label;
    const char* key;
    const char* value;
  };
  constexpr std::array kSteps{
      Step{". B: Found AppData environment information: ", "\\Volatile Environment", "APPDATA"},
      Step{". C: Found AppData environment information: ", "\\Environment", "APPDATA"},
  };
  // The first step that yields a root ends the loop, so the volatile environment (B) wins over the
  // stored one (C).
  for (const auto& step : kSteps) {
    if (!user.roamingRoot.empty()) break;
    user.roamingRoot = root(registry.stringValue(RegRoot::Users, hku + step.key, step.value));
    if (!user.roamingRoot.empty()) log.push_back(step.label + user.roamingRoot);
  }
  // An unexpanded variable names no folder.
  if (user.roamingRoot.find('%') != std::string::npos) user.roamingRoot.clear();
  if (user.roamingRoot.empty()) {
    // Step D keeps the part of this value before its last "\": "C:\A\B\x" gives "C:\A\B\".
    const auto gdiPlus = registry.stringValue(RegRoot::Users, hku + "\\Software\\Microsoft\\GDIPlus", "GDIPlus");
    if (gdiPlus && gdiPlus->rfind('\\') != std::string::npos) {
      user.roamingRoot = root(gdiPlus->substr(0, gdiPlus->rfind('\\')));
      if (!user.roamingRoot.empty()) log.push_back(". D: Found AppData environment information: " + user.roamingRoot);
    }
  }
  replaceRoaming(user);
  // Offline there is no live environment to ask; the profile folder's own
  // layout stands in for it.
  if (user.roamingRoot.empty() && !user.profileFolder.empty()) {
    // The newer layout is tried first, and the first existing folder is taken.
    for (const char* below : {"\\AppData\\Roaming", "\\Application Data"}) {
      if (isFolder(files, user.profileFolder + below)) {
        user.roamingRoot = withSlash(user.profileFolder + below);
        log.push_back(". E: Found AppData in the profile folder: " + user.roamingRoot);
        break;
      }
    }
    replaceRoaming(user);
  }
  // Runs when neither the registry nor the roaming path gave a local root, for instance a roaming
  // path without "\Roaming\"; this step writes nothing to the log.
  if (user.localRoot.empty() && !user.profileFolder.empty()) {
    for (const char* below : {"\\AppData\\Local", "\\Local Settings\\Application Data"}) {
      if (isFolder(files, user.profileFolder + below)) {
        user.localRoot = withSlash(user.profileFolder + below);
        break;
      }
    }
  }
  if (user.roamingRoot.empty()) {
    log.push_back("- no AppData found for user with SID " + user.sid + "!");
  } else {
    log.push_back(". Final AppData found: " + user.roamingRoot);
  }
}

}  // namespace

// Case is folded only to find the marker, and the copied parts keep their case; 9 is the length of
// "\ROAMING\". Example: "C:\Users\Bob\AppData\Roaming\" gives "C:\Users\Bob\AppData\Local\", while
// "D:\Data\" gives "".
std::string localRootBeside(std::string_view roamingRoot) {
  const auto folded = platform::foldCase(roamingRoot);
  const auto at = folded.find("\\ROAMING\\");
  // Positions carry over only while folding kept every byte count.
  if (at == std::string::npos || folded.size() != roamingRoot.size()) return {};
  return std::string(roamingRoot.substr(0, at)) + "\\Local\\" + std::string(roamingRoot.substr(at + 9));
}

// The listed names match ignoring case, but "_Classes" is searched with case.
bool isServiceAccount(std::string_view sid) {
  for (const char* own : {"S-1-5-18", "S-1-5-19", "S-1-5-20", ".DEFAULT"}) {
    if (platform::equalsNoCase(sid, own)) return true;
  }
  return sid.find("_Classes") != std::string_view::npos;
}

std::vector<BrowserUser> browserUsers(const platform::WindowsTarget& target, const platform::FileOps& files,
                                      std::vector<std::string>& log) {
  std::vector<BrowserUser> users;
  for (const auto& profile : target.profiles()) {
    if (isServiceAccount(profile.sid)) continue;
    log.push_back(". Looking at profiles for user with SID " + profile.sid + "...");
    // Roots start empty for findRoots to fill; a profile without a name is named by its SID.
    BrowserUser user{profile.sid, profile.name.empty() ? profile.sid : profile.name, profile.folder, {}, {}};
    findRoots(target.registry(), files, user, log);
    users.push_back(std::move(user));
  }
  return users;
}

}  // namespace kv::browsers
