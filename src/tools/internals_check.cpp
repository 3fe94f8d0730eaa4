/*
 * Runs six searches of the target's registry and desktop folders for entries whose named files are
 * missing, and collects each as a TSysInternalsSet. Check holds the running flag through
 * InternalsRunGuard, builds one shared folder listing and calls the checks in category order, each
 * reporting through the OnStep, OnProgress, OnFound and OnError callbacks. Every check creates an
 * InternalsFiles lookup and calls Begin before each entry, then reports the entry only if its file
 * is missing and no path it tested was unknown. Machine keys are read in each registry view from
 * machineViews.
 */
#include "tools/internals_check.h"

#include <algorithm>
#include <exception>

#include "platform/shell_link.h"
#include "platform/text_codec.h"
#include "rules/comma_text.h"
#include "tools/internals_files.h"

namespace kv::tools {
namespace {

using platform::RegRoot;
using platform::RegView;

// Key paths start and end with a backslash, so a sub-key name can be appended directly and the
// stored keyPath keeps the form the entry header describes.
constexpr const char* kAppPaths = "\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr std::array kHelpKeys{"\\Software\\Microsoft\\Windows\\Help\\", "\\Software\\Microsoft\\Windows\\HTML Help\\"};
constexpr const char* kShellFolders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
constexpr std::array kRunKeys{
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunEx\\",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices\\",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServicesEx\\",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce\\",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx\\",
};
constexpr const char* kSharedDlls = "\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDlls\\";
constexpr const char* kUninstall = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Only REG_SZ and REG_EXPAND_SZ data is decoded; any other type gives an empty string.
std::string stringData(const platform::RegValue& value) {
  const bool text = value.type == platform::REG_SZ_T || value.type == platform::REG_EXPAND_SZ_T;
  return text ? platform::regDataAsString(value.data) : std::string();
}

bool endsWithNoCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && platform::equalsNoCase(text.substr(text.size() - tail.size()), tail);
}

}  // namespace

// Throws before touching the flag, so the refused run leaves the flag set for the run that already
// holds it.
InternalsRunGuard::InternalsRunGuard(bool& running) : running_(running) {
  if (running_) throw InternalsBusy();
  running_ = true;
}

// The guard is taken first, so a refused call neither clears nor returns the results of the run in
// progress.
std::vector<TSysInternalsSet> TSysInternals::Check() {
  const InternalsRunGuard guard(running_);
  found_.clear();
  // The listing is rebuilt for each run and passed to every lookup of this run only.
  listed_ = std::make_unique<ListedFiles>(files_);
  // The order must follow InternalsCategory, since the step index is cast to the category passed
  // to OnError.
  const std::array<void (TSysInternals::*)(), kInternalsCategoryCount> checks{
      &TSysInternals::checkAppPaths,   &TSysInternals::checkHelpFiles,  &TSysInternals::checkDesktopLinks,
      &TSysInternals::checkRunEntries, &TSysInternals::checkSharedDlls, &TSysInternals::checkUninstall};
  for (int step = 0; step < kInternalsCategoryCount; ++step) {
    if (OnStep) OnStep(step, kInternalsCategoryCount);
    try {
      (this->*checks[static_cast<std::size_t>(step)])();
    } catch (const std::exception& e) {
      // Only std::exception stops a single check; the loop then goes on with the next category.
      if (OnError) OnError(static_cast<InternalsCategory>(step), e.what());
    }
  }
  listed_.reset();
  // Moves the results out; the next run clears the moved-from vector before using it.
  return std::move(found_);
}

// The callback sees each entry before it is stored, in the order the checks find them.
void TSysInternals::found(TSysInternalsSet entry) {
  if (OnFound) OnFound(entry);
  found_.push_back(std::move(entry));
}

void TSysInternals::progress(const std::string& text, std::size_t count, std::size_t index) {
  // Counts and indices are narrowed to int for the callback.
  if (OnProgress) OnProgress(text, static_cast<int>(count), static_cast<int>(index));
}

// Two views that lead to the same hive file and key path yield only the first view, so a key
// shared by both views is not searched twice.
std::vector<RegView> TSysInternals::machineViews(std::string_view key) const {
  const platform::Registry& registry = files_.target().registry();
  std::vector<RegView> views;
  std::vector<std::string> seen;  // a key both views show is read once
  for (const RegView view : {RegView::View32, RegView::View64}) {
    // On a 32-bit target the 64-bit view is never asked for.
    if (view == RegView::View64 && !files_.target().is64Bit()) break;
    const auto at = registry.locate(RegRoot::LocalMachine, key, view);
    if (!at) continue;
    std::string where = at->hive->file().string() + "|" + platform::joinKeyPath(at->path);
    if (std::find(seen.begin(), seen.end(), where) != seen.end()) continue;
    seen.push_back(std::move(where));
    views.push_back(view);
  }
  return views;
}

// An App Paths sub-key names a program; its default value is the file and its "Path" value lists
// folders that may hold a file named after the sub-key.
void TSysInternals::checkAppPaths() {
  const platform::Registry& registry = files_.target().registry();
  InternalsFiles lookup(files_, {}, listed_.get());
  for (const RegView view : machineViews(kAppPaths)) {
    const std::vector<std::string> apps = registry.subkeys(RegRoot::LocalMachine, kAppPaths, view);
    for (std::size_t i = 0; i < apps.size(); ++i) {
      const std::string& app = apps[i];
      progress(app, apps.size(), i);
      const std::string key = kAppPaths + app;
      std::string file = registry.stringValue(RegRoot::LocalMachine, key, "", view).value_or("");
      // Only quotes around the whole value are removed, and only when something lies between them.
      if (file.size() > 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
      lookup.Begin();
      // The raw text is tried first, then the text with environment variables expanded for the
      // machine.
      if (lookup.Exists(file) || lookup.Exists(lookup.Expanded(file))) continue;
      const std::string folders = registry.stringValue(RegRoot::LocalMachine, key, "Path", view).value_or("");
      const auto items = rules::splitCommaText(folders);
      // Each folder from "Path" is joined directly to the sub-key name, so a folder without a
      // trailing backslash names a different file.
      if (std::any_of(items.begin(), items.end(), [&](const std::string& folder) { return lookup.Exists(folder + app); }))
        continue;
      if (lookup.Unknown()) continue;
      // When the default value is empty the sub-key name stands for the missing file.
      found({InternalsCategory::AppPath, RegRoot::LocalMachine, kAppPaths, app, file.empty() ? app : file, {}, view, {}});
    }
  }
}

// Each value under a help key is a file name, and its data is the folder that should hold it.
void TSysInternals::checkHelpFiles() {
  const platform::Registry& registry = files_.target().registry();
  InternalsFiles lookup(files_, {}, listed_.get());
  for (const char* key : kHelpKeys) {
    for (const RegView view : machineViews(key)) {
      const std::vector<platform::RegValue> values = registry.values(RegRoot::LocalMachine, key, view);
      for (std::size_t i = 0; i < values.size(); ++i) {
        const platform::RegValue& value = values[i];
        progress(value.name, values.size(), i);
        std::string folder = stringData(value);
        // A missing or non-text value gives an empty folder, which becomes "\" and is never a full
        // path, so such a file counts as missing.
        if (!folder.ends_with('\\')) folder += '\\';
        lookup.Begin();
        if (lookup.Exists(folder + value.name) || lookup.Unknown()) continue;
        found({InternalsCategory::HelpFile, RegRoot::LocalMachine, key, value.name, value.name, {}, view, {}});
      }
    }
  }
}

// The machine's shared desktop is checked before the current user's.
void TSysInternals::checkDesktopLinks() {
  checkDesktop(RegRoot::LocalMachine, "Common Desktop");
  checkDesktop(RegRoot::CurrentUser, "Desktop");
}

void TSysInternals::checkDesktop(RegRoot root, const std::string& valueName) {
  const platform::WindowsTarget& target = files_.target();
  const auto folderValue = target.registry().stringValue(root, kShellFolders, valueName);
  // A desktop whose folder value is missing or empty, or whose folder cannot be listed, is skipped
  // without an error.
  if (!folderValue || folderValue->empty()) return;
  std::string folder = *folderValue;
  if (!folder.ends_with('\\')) folder += '\\';
  const auto listing = files_.ops().list(folder);
  if (!listing) return;
  InternalsFiles lookup(files_, {}, listed_.get());
  const auto& entries = listing.value();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const platform::FolderEntry& entry = entries[i];
    // A link named "*.lnk" is never read through, nor is a folder.
    if (!endsWithNoCase(entry.name, ".lnk") || entry.info.isDirectory() ||
        (entry.info.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
    const std::string linkFile = folder + entry.name;
    progress(linkFile, entries.size(), i);
    // The target's ANSI code page decodes the shortcut's text.
    const auto link = platform::readShellLinkFile(files_.ops(), linkFile, target.ansiCodePage());
    if (!link) {
      if (OnError) OnError(InternalsCategory::BrokenLink, linkFile + " could not be read as a shortcut");
      continue;
    }
    const std::string& to = link->target;
    // Web addresses and targets on drives this run does not see are no
    // broken links; neither are targets too short to name a file.
    if (to.empty() || platform::startsWithNoCase(to, "http://") || to.size() < 4) continue;
    lookup.Begin();
    // Unlike the registry checks, a folder as target counts as present, and the lookup asks the
    // file operations directly instead of the shared listing.
    if (lookup.FileOrFolderExists(to) || lookup.Unknown()) continue;
    // The entry's key and name are the shell folder value the desktop was read from, so the
    // shortcut file is kept separately in linkFile.
    found({InternalsCategory::BrokenLink, root, kShellFolders, valueName, to, linkFile, RegView::Default, {}});
  }
}

void TSysInternals::checkRunEntries() {
  const platform::Registry& registry = files_.target().registry();
  for (const RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
    // Run entries of the current user expand variables with that user's environment, and machine
    // entries with the machine's.
    InternalsFiles lookup(files_, root == RegRoot::CurrentUser ? registry.currentUser() : std::string(), listed_.get());
    for (const char* key : kRunKeys) {
      // User keys are read once in the default view; only machine keys are read in each view of
      // machineViews.
      const auto views = root == RegRoot::LocalMachine ? machineViews(key) : std::vector<RegView>{RegView::Default};
      for (const RegView view : views) {
        const std::vector<platform::RegValue> values = registry.values(root, key, view);
        for (std::size_t i = 0; i < values.size(); ++i) {
          const platform::RegValue& value = values[i];
          // Only REG_SZ values are examined here, so REG_EXPAND_SZ run commands are never
          // reported.
          if (value.type != platform::REG_SZ_T) continue;
          const std::string data = platform::regDataAsString(value.data);
          if (data.empty()) continue;
          progress(value.name, values.size(), i);
          lookup.Begin();
          const std::string file = lookup.CommandLineFile(data);
          if (!file.empty() || lookup.Unknown()) continue;
          found({InternalsCategory::RunFile, root, key, value.name, file, {}, view, {}});
        }
      }
    }
  }
}

// The value names under SharedDlls are the library paths themselves.
void TSysInternals::checkSharedDlls() {
  const platform::Registry& registry = files_.target().registry();
  InternalsFiles lookup(files_, {}, listed_.get());
  for (const RegView view : machineViews(kSharedDlls)) {
    const std::vector<platform::RegValue> values = registry.values(RegRoot::LocalMachine, kSharedDlls, view);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string& library = values[i].name;
      progress(library, values.size(), i);
      lookup.Begin();
      if (lookup.Exists(library) || lookup.Unknown()) continue;
      found({InternalsCategory::SharedDll, RegRoot::LocalMachine, kSharedDlls, library, library, {}, view, {}});
    }
  }
}

void TSysInternals::checkUninstall() {
  const platform::Registry& registry = files_.target().registry();
  InternalsFiles lookup(files_, {}, listed_.get());
  for (const RegView view : machineViews(kUninstall)) {
    std::vector<std::string> products = registry.subkeys(RegRoot::LocalMachine, kUninstall, view);
    // Products are sorted without case, so they are examined and reported in name order whatever
    // order the registry lists them in.
    std::sort(products.begin(), products.end(),
              [](const std::string& a, const std::string& b) { return platform::foldCase(a) < platform::foldCase(b); });
    for (std::size_t i = 0; i < products.size(); ++i) {
      progress(products[i], products.size(), i);
      const std::string text =
          registry.stringValue(RegRoot::LocalMachine, kUninstall + products[i], "UninstallString", view).value_or("");
      // A product without an UninstallString is never reported.
      if (text.empty()) continue;
      lookup.Begin();
      if (lookup.UninstallerPresent(text) || lookup.Unknown()) continue;
      found({InternalsCategory::UninstallInfo, RegRoot::LocalMachine, kUninstall, products[i], text, {}, view, {}});
    }
  }
}

}  // namespace kv::tools
