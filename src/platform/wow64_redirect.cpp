/*
 * Maps a registry key path, as a 64-bit Windows names it, to the place where its 32-bit view finds
 * it, by putting "Wow6432Node" before the first name unless the key is shared. Below SOFTWARE, a
 * fixed list of shared keys stays in place, and "Classes" goes to the classes rule, which
 * redirects only five first-level names. sharedSoftwareChildren gives the shared names directly
 * below a key, so that a listing of the 32-bit view can add them beside what Wow6432Node holds.
 */
#include "platform/wow64_redirect.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/registry.h"
#include "platform/text_codec.h"

namespace kv::platform {
namespace {

// Both redirect functions return a path that already starts with this name unchanged, so a path is
// never prefixed twice.
constexpr std::string_view kWowNode = "Wow6432Node";

// Keys below SOFTWARE that both views share (Windows 7's list). Everything
// else below SOFTWARE is redirected, "Classes" by its own rule.
constexpr std::array<std::string_view, 47> kSharedSoftwareKeys = {
    "Clients",
    "Microsoft\\Cryptography\\Calais\\Current",
    "Microsoft\\Cryptography\\Calais\\Readers",
    "Microsoft\\Cryptography\\Services",
    "Microsoft\\CTF\\SystemShared",
    "Microsoft\\CTF\\TIP",
    "Microsoft\\DFS",
    "Microsoft\\Driver Signing",
    "Microsoft\\EnterpriseCertificates",
    "Microsoft\\EventSystem",
    "Microsoft\\MSMQ",
    "Microsoft\\Non-Driver Signing",
    "Microsoft\\Notepad\\DefaultFonts",
    "Microsoft\\OLE",
    "Microsoft\\RAS",
    "Microsoft\\RPC",
    "Microsoft\\Shared Tools\\MSInfo",
    "Microsoft\\SystemCertificates",
    "Microsoft\\TermServLicensing",
    "Microsoft\\Transaction Server",
    "Microsoft\\Windows\\CurrentVersion\\App Paths",
    "Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cursors\\Schemes",
    "Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers",
    "Microsoft\\Windows\\CurrentVersion\\Explorer\\DriveIcons",
    "Microsoft\\Windows\\CurrentVersion\\Explorer\\KindMap",
    "Microsoft\\Windows\\CurrentVersion\\Group Policy",
    "Microsoft\\Windows\\CurrentVersion\\Policies",
    "Microsoft\\Windows\\CurrentVersion\\PreviewHandlers",
    "Microsoft\\Windows\\CurrentVersion\\Setup",
    "Microsoft\\Windows\\CurrentVersion\\Telephony",
    "Microsoft\\Windows NT\\CurrentVersion\\Console",
    "Microsoft\\Windows NT\\CurrentVersion\\FontDpi",
    "Microsoft\\Windows NT\\CurrentVersion\\FontLink",
    "Microsoft\\Windows NT\\CurrentVersion\\FontMapper",
    "Microsoft\\Windows NT\\CurrentVersion\\Fonts",
    "Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes",
    "Microsoft\\Windows NT\\CurrentVersion\\Gre_Initialize",
    "Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options",
    "Microsoft\\Windows NT\\CurrentVersion\\LanguagePack",
    "Microsoft\\Windows NT\\CurrentVersion\\NetworkCards",
    "Microsoft\\Windows NT\\CurrentVersion\\Perflib",
    "Microsoft\\Windows NT\\CurrentVersion\\Ports",
    "Microsoft\\Windows NT\\CurrentVersion\\Print",
    "Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
    "Microsoft\\Windows NT\\CurrentVersion\\Time Zones",
    "Policies",
    "RegisteredApplications",
};

// Subkeys of a classes root that have 32-bit twins.
constexpr std::array<std::string_view, 5> kRedirectedClassesKeys = {
    "CLSID", "DirectShow", "Interface", "Media Type", "MediaFoundation",
};

// True when `key` is one of the listed keys or lies below one. The list entries are split into
// paths anew on each call.
bool isShared(const KeyPath& key) {
  return std::any_of(kSharedSoftwareKeys.begin(), kSharedSoftwareKeys.end(),
                     [&](std::string_view shared) { return keyPathStartsWith(key, splitKeyPath(shared)); });
}

// Builds a new path with `first` as its first name and `rest` after it: ("Wow6432Node",
// {"CLSID","X"}) gives {"Wow6432Node","CLSID","X"}.
KeyPath prefixed(std::string_view first, const KeyPath& rest) {
  KeyPath out{std::string(first)};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace

// Only the first name decides. {"CLSID", "{...}"} becomes {"Wow6432Node", "CLSID", "{...}"}, while
// {"TypeLib", ...} and the empty path (the classes root itself) stay as they are.
KeyPath redirectClassesKey(const KeyPath& key) {
  if (key.empty() || equalsNoCase(key[0], kWowNode)) return key;
  const bool redirected = std::any_of(kRedirectedClassesKeys.begin(), kRedirectedClassesKeys.end(),
                                      [&](std::string_view k) { return equalsNoCase(key[0], k); });
  return redirected ? prefixed(kWowNode, key) : key;
}

// The order of tests matters. A path already in Wow6432Node is left alone. "Classes" hands its
// remainder to redirectClassesKey and puts "Classes" back in front. Shared keys stay. Everything
// else gains the prefix, the empty root path too, so {"Vendor","App"} becomes
// {"Wow6432Node","Vendor","App"} and {"Classes","CLSID"} becomes
// {"Classes","Wow6432Node","CLSID"}.
KeyPath redirectSoftwareKey(const KeyPath& key) {
  if (!key.empty() && equalsNoCase(key[0], kWowNode)) return key;
  if (!key.empty() && equalsNoCase(key[0], "Classes"))
    return prefixed("Classes", redirectClassesKey(KeyPath(key.begin() + 1, key.end())));
  if (!key.empty() && isShared(key)) return key;
  return prefixed(kWowNode, key);
}

// Only list entries exactly one level below `key` count. With key {"Microsoft"}, the entry
// "Microsoft\DFS" yields "DFS", but "Microsoft\Windows\CurrentVersion\App Paths" yields nothing.
// At the root the result holds "Classes" followed by the one-name entries such as "Clients" and
// "Policies".
std::vector<std::string> sharedSoftwareChildren(const KeyPath& key) {
  std::vector<std::string> names;
  if (key.empty()) names.emplace_back("Classes");
  for (std::string_view shared : kSharedSoftwareKeys) {
    const KeyPath path = splitKeyPath(shared);
    if (path.size() == key.size() + 1 && keyPathStartsWith(path, key)) names.push_back(path.back());
  }
  return names;
}

}  // namespace kv::platform
