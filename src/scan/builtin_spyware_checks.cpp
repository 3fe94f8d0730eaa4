// The built-in spyware group: twelve checks in a fixed order, each with the
// progress it makes.
#include <algorithm>
#include <cctype>
#include <set>

#include "platform/file_ops.h"
#include "platform/shell_link.h"
#include "platform/text_codec.h"
#include "scan/builtin_checks.h"
#include "scan/builtin_places.h"
#include "scan/result_recipes.h"
#include "scan/shell_folders.h"

namespace kv::scan {
namespace {

using platform::RegRoot;
using platform::RegView;

// These are the sizes at which data.xml and default.gif (and dap.gif, for the banner) count as
// harmless. Any other size makes the file a hit to replace.
constexpr std::uint64_t kHarmlessDataXmlSize = 402;
constexpr std::uint64_t kHarmlessGifSize = 252;
constexpr const char* kTrojanLibrary = "amcis.dll";
constexpr const char* kBhoKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";

// Bundles what every check needs: the scan, the folders read beforehand, file access on the
// target's drives and the registry. source_ carries the fileset and the product that each check
// sets first through product(), so later hits are attributed to that product.
class SpywareRun {
 public:
  SpywareRun(ScanContext& context, const BuiltInFolders& places)
      : scan(context), folders(places), files(context.target.drives()), registry(context.target.registry()) {}

  void product(const char* name) { source_.product = name; }
  void registryHit(std::string_view usage, RegRoot root, std::string_view key, std::string_view value,
                   TTarvexFixType type) {
    addRegistryResult(scan, source_, {.usageTag = usage, .root = root, .keyPath = key, .valueName = value, .fixType = type});
  }
  void fileHit(std::string_view usage, std::string_view path, std::string_view fileName, TTarvexFixType type) {
    addFileResult(scan, source_, {.usageTag = usage, .path = path, .fileName = fileName, .fixType = type});
  }
  // The entries of a folder; none when it cannot be listed.
  std::vector<platform::FolderEntry> entries(std::string_view folder) const {
    auto listed = files.list(folder);
    return listed ? std::move(listed.value()) : std::vector<platform::FolderEntry>{};
  }
  // Machine keys are tested in the 32-bit view only.
  bool machineKey(std::string_view key) const { return registry.keyExists(RegRoot::LocalMachine, key, RegView::View32); }

  ScanContext& scan;
  const BuiltInFolders& folders;
  const platform::FileOps files;
  const platform::Registry& registry;

 private:
  ResultSource source_{kSpywareFileset, {}, {}};
};

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string withBackslash(std::string text) {
  if (!text.empty() && text.back() != '\\') text += '\\';
  return text;
}

// The folder two levels above the file a help path names ("C:\a\b\c.chm"
// gives "C:\a\"); empty when the path is not that deep.
std::string helpFileBase(std::string_view path) {
  auto cut = path.rfind('\\');
  if (cut == std::string_view::npos) return {};
  path = path.substr(0, cut);
  cut = path.rfind('\\');
  if (cut == std::string_view::npos) return {};
  // Keeping cut + 1 retains the backslash, so a non-empty result always ends with one.
  return std::string(path.substr(0, cut + 1));
}

void expedioware(SpywareRun& run) {
  run.product("Expedioware");
  // Each user hive is handled on its own. A hive without a usable Path gives an empty base and is
  // skipped.
  for (const RegistryLocation& at : userKeyPlaces(run.scan, "\\Software\\Corban Software\\FTP Works\\Help File")) {
    const std::string base = helpFileBase(userText(run.scan, at, "Path"));
    if (base.empty()) continue;
    const auto data = removableFolder(run.scan.target.drives(), base + "data");
    if (!data) continue;
    for (const platform::FolderEntry& entry : run.entries(*data)) {
      // Folders and reparse points are skipped, so no hit names a link.
      if (entry.info.isDirectory() || (entry.info.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT)) continue;
      if (entry.name == "data.xml") {
        // A data.xml of the harmless size stops here and is never treated as an advertisement.
        if (entry.info.size != kHarmlessDataXmlSize) run.fileHit("Data", *data, entry.name, ftReplaceFile);
      } else if (entry.name == "default.gif" && entry.info.size != kHarmlessGifSize) {
        run.fileHit("Data", *data, entry.name, ftReplaceFile);
      } else if (entry.name.size() >= 4 && upper(entry.name.substr(entry.name.size() - 4)) == ".GIF") {
        run.fileHit("Advertisement", *data, entry.name, ftFile);
      }
    }
  }
}

void onflow(SpywareRun& run) {
  run.product("Onflow");
  // The plug-in folder is the text of that machine value. An empty or unusable value gives no
  // folder and so no hits.
  const auto folder =
      removableFolder(run.scan.target.drives(), machineText(run.scan, "\\Software\\Onflow", "Internet Explorer 5.00 - Plugins"));
  if (!folder) return;
  for (const char* library : {"nponflow.dll", "onflowplayer0.dll"})
    if (isTargetFile(run.scan.target.drives(), *folder + library)) run.fileHit("<$FILE_LIBRARY>", *folder, library, ftFile);
}

void gator(SpywareRun& run) {
  run.product("Gator");
  constexpr const char* kKey = "\\Software\\HeadLight\\GetRight\\";
  std::string flag;
  try {
    // A registry read error ends this check quietly instead of leaving the group as an exception.
    flag = machineText(run.scan, kKey, "Gator");
  } catch (const std::exception&) {
    return;
  }
  // Only the exact text "1" counts. The hit's value name carries "Gator=0" together with
  // ftRegistryChange.
  if (flag == "1") run.registryHit("GetRight", RegRoot::LocalMachine, kKey, "Gator=0", ftRegistryChange);
}

// The in-process server of the class a key's default value names.
std::string inprocServer(SpywareRun& run, const std::string& clsid) {
  return machineText(run.scan, "\\SOFTWARE\\Classes\\CLSID\\" + clsid + "\\InprocServer32\\", "");
}

// Each value name in the user's list is looked up as a class name in the machine's classes. Four
// results are recorded only when the class's in-process server path contains kTrojanLibrary,
// matched case-sensitively as a substring: the class key, the name under classes root, the name
// under the machine's classes, and the list value itself.
void automation(SpywareRun& run, const char* list, const char* usage) {
  run.product("Aureate");
  const std::string listKey = std::string("\\Software\\Netscape\\Netscape Navigator\\") + list;
  for (const RegistryLocation& at : userKeyPlaces(run.scan, listKey)) {
    for (const platform::RegValue& entry : run.registry.values(at.root, at.keyPath, at.view)) {
      const std::string clsid = machineText(run.scan, "\\SOFTWARE\\Classes\\" + entry.name + "\\CLSID\\", "");
      if (clsid.empty() || inprocServer(run, clsid).find(kTrojanLibrary) == std::string::npos) continue;
      run.registryHit(usage, RegRoot::ClassesRoot, "\\CLSID\\", clsid, ftRegistryKey);
      run.registryHit(usage, RegRoot::ClassesRoot, "\\Software\\Classes\\", entry.name, ftRegistryKey);
      run.registryHit(usage, RegRoot::LocalMachine, "\\SOFTWARE\\Classes\\", entry.name, ftRegistryKey);
      run.registryHit(usage, at.root, at.keyPath, entry.name, ftRegistryValue);
    }
  }
}

void helperObjects(SpywareRun& run) {
  run.product("Aureate");
  // recorded holds class keys upper-cased, so names differing only in case are reported as a class
  // key once per call.
  std::set<std::string> recorded;
  for (const std::string& clsid : run.registry.subkeys(RegRoot::LocalMachine, kBhoKey, RegView::View32)) {
    if (inprocServer(run, clsid).find(kTrojanLibrary) == std::string::npos) continue;
    run.registryHit("<$REG_BHO>", RegRoot::LocalMachine, kBhoKey, clsid, ftRegistryKey);
    if (recorded.insert(upper("HKEY_CLASSES_ROOT\\CLSID\\" + clsid)).second)
      run.registryHit("<$REG_CLASSID>", RegRoot::ClassesRoot, "\\CLSID\\", clsid, ftRegistryKey);
  }
}

void downloadAcceleratorAds(SpywareRun& run) {
  run.product("Download Accelerator Plus ads");
  const auto folder = removableFolder(run.scan.target.drives(), run.folders.downloadAccelerator);
  if (!folder) return;
  const std::string banner = *folder + "dap.gif";
  // The banner is replaced only when it can be looked at, is not a folder and differs from the
  // harmless size. A missing banner gives no hit.
  if (const auto info = run.files.info(banner); info && !info.value().isDirectory() && info.value().size != kHarmlessGifSize)
    run.fileHit("Banner", *folder, "dap.gif", ftReplaceFile);
  const auto ads = removableFolder(run.scan.target.drives(), *folder + "Ads");
  if (!ads) return;
  const auto entries = run.entries(*ads);
  // The Ads folder is reported only when it holds at least one non-folder entry. It is named
  // without a trailing backslash and with an empty file name.
  if (std::any_of(entries.begin(), entries.end(), [](const platform::FolderEntry& e) { return !e.info.isDirectory(); }))
    run.fileHit("Ad directory", *folder + "Ads", "", ftDirectory);
}

void webTracker(SpywareRun& run) {
  run.product("webHancer");
  // BaseDir is used as written. removableFolder still refuses roots, links and missing folders.
  if (const auto folder = removableFolder(run.scan.target.drives(), run.folders.webTracker))
    run.fileHit("<$DIR_PROG>", *folder, "", ftDirectory);
}

void projectorUser(SpywareRun& run) {
  run.product("BDE Projector");
  constexpr const char* kCompany = "Brilliant Digital Entertainment";
  for (const RegistryLocation& at : userKeyPlaces(run.scan, "\\SOFTWARE\\Brilliant Digital Entertainment\\")) {
    if (!run.registry.keyExists(at.root, at.keyPath, at.view)) continue;
    // The cut relies on keyPath ending in the company name plus one backslash. It then leaves the
    // parent key ending in "\\SOFTWARE\\", under which the company key is reported. The PROJECTOR
    // lookup below relies on the same trailing backslash.
    const std::string software = at.keyPath.substr(0, at.keyPath.size() - std::string_view(kCompany).size() - 1);
    run.registryHit("<$REG_USERSETTINGS>", at.root, software, kCompany, ftRegistryKey);
    const std::string location = run.registry
                                     .stringValue(at.root, at.keyPath + "PROJECTOR\\GUI", "Location", at.view)
                                     .value_or(std::string());
    // Location names a file. Everything up to and including its last backslash is the program
    // folder.
    const auto cut = location.rfind('\\');
    if (cut == std::string::npos) continue;
    if (const auto folder = removableFolder(run.scan.target.drives(), location.substr(0, cut + 1)))
      run.fileHit("<$DIR_PROG>", *folder, "", ftDirectory);
  }
}

void projectorMachine(SpywareRun& run) {
  run.product("BDE Projector");
  constexpr const char* kKey = "\\SOFTWARE\\Brilliant Digital Entertainment";
  if (run.machineKey(kKey))
    run.registryHit("<$REG_GLOBALSETTINGS>", RegRoot::LocalMachine, "\\SOFTWARE\\", "Brilliant Digital Entertainment",
                    ftRegistryKey);
  const std::string libraries = std::string(kKey) + "\\libraries";
  for (const std::string& library : run.registry.subkeys(RegRoot::LocalMachine, libraries, RegView::View32)) {
    const std::string path = machineText(run.scan, libraries + "\\" + library, "Path");
    // Each library subkey's name is the file name and its Path value the folder. Only an existing
    // regular file there is reported.
    if (!path.empty() && isTargetFile(run.scan.target.drives(), path + "\\" + library))
      run.fileHit("<$FILE_LIBRARY>", path + "\\", library, ftFile);
  }
}

void televisionLink(SpywareRun& run) {
  run.product("Direct TV Icon");
  // Every covered user's Desktop shell folder is checked for the fixed shortcut name.
  for (const ShellFolder& desktop : userShellFolders(run.scan.target, run.scan.scope, "Desktop")) {
    const std::string link = withBackslash(desktop.path) + "Get Direct TV DSL.lnk";
    if (!isTargetFile(run.scan.target.drives(), link)) continue;
    // The shortcut is reported with an empty folder and its full path as the file name.
    run.fileHit("<$FILE_DESKTOPLINK>", "", link, ftFile);
    // A target off the target's drives is never offered for deletion.
    const auto read = platform::readShellLinkFile(run.files, link, run.scan.target.ansiCodePage());
    if (read && !read->target.empty() && isTargetFile(run.scan.target.drives(), read->target))
      run.fileHit("URL file", "", read->target, ftFile);
  }
}

void remoteAccess(SpywareRun& run) {
  // Adds no result in this function. It only calls RASInstalled when tools are present, and its
  // one progress step is still counted.
  if (run.scan.tools) run.scan.tools->RASInstalled();
}

struct SpywareCheck {
  void (*run)(SpywareRun&);
  int progress;
};

// The checks run in this order. Their progress amounts sum to 29, the count the header gives for
// the group.
const SpywareCheck kChecks[] = {
    {expedioware, 2},
    {onflow, 2},
    {gator, 3},
    {[](SpywareRun& run) { automation(run, "Automation Startup\\", "Netscape Automation Start"); }, 4},
    {[](SpywareRun& run) { automation(run, "Automation Shutdown\\", "Netscape Automation Shutdown"); }, 4},
    {helperObjects, 4},
    {downloadAcceleratorAds, 2},
    {webTracker, 1},
    {projectorUser, 2},
    {projectorMachine, 2},
    {televisionLink, 2},
    {remoteAccess, 1},
};

}  // namespace

// The download accelerator folder is set only when the daffile class key exists and its
// DefaultIcon value names an existing regular file containing a backslash. It is that value up to
// and including the last backslash. The web tracker folder is BaseDir as written, or empty when
// absent.
BuiltInFolders builtInFolders(const platform::WindowsTarget& target) {
  const platform::Registry& registry = target.registry();
  BuiltInFolders folders;
  if (registry.keyExists(RegRoot::LocalMachine, "\\SOFTWARE\\Classes\\daffile", RegView::View32)) {
    const std::string icon =
        registry.stringValue(RegRoot::LocalMachine, "\\SOFTWARE\\Classes\\daffile\\DefaultIcon", "", RegView::View32)
            .value_or(std::string());
    const auto cut = icon.rfind('\\');
    if (cut != std::string::npos && isTargetFile(target.drives(), icon)) folders.downloadAccelerator = icon.substr(0, cut + 1);
  }
  folders.webTracker =
      registry.stringValue(RegRoot::LocalMachine, "\\SOFTWARE\\webHancer\\", "BaseDir", RegView::View32).value_or(std::string());
  return folders;
}

void runBuiltInSpywareGroup(ScanContext& scan, const BuiltInFolders& folders, const std::function<void(int)>& advance) {
  SpywareRun run(scan, folders);
  // advance follows each check, so progress counts even when nothing was found. An exception from
  // a check skips its advance and all later checks.
  for (const SpywareCheck& check : kChecks) {
    check.run(run);
    advance(check.progress);
  }
}

}  // namespace kv::scan
