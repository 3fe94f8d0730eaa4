/*
 * Builds the startup list by reading each kind of place in turn: run keys, startup folders, the
 * disabled-startup store, INI files, and then the fixed registry places. Each reader creates
 * entries through `add` and then calls `resolve`, which finds the file the command names and that
 * file's state. `Refresh` clears the list and makes a new resolver before any reader runs, so
 * `resolve` must only be called after a refresh has started. `Temp`, `RegRoot`, `View`,
 * `RegPrefix` and `StoreSubkey` record where each entry was read.
 */
#include "tools/startup_list.h"

#include <algorithm>

#include "platform/shell_link.h"
#include "platform/text_codec.h"
#include "scan/shell_folders.h"
#include "tools/ini_lines.h"
#include "tools/registry_places.h"

namespace kv::tools {
namespace {

using platform::RegRoot;
using platform::RegValue;
using platform::RegView;
using enum TStartupLocation;
using enum TStartupStatus;

// A disabled shortcut is stored as "<name>.lnk.disabled" and listed as "<name>.lnk".
constexpr std::string_view kDisabledLinkSuffix = ".disabled";

bool isStringType(std::uint32_t type) { return type == platform::REG_SZ_T || type == platform::REG_EXPAND_SZ_T; }

std::vector<RegValue> sortedValues(const platform::Registry& registry, const scan::RegistryLocation& at) {
  std::vector<RegValue> values = registry.values(at.root, at.keyPath, at.view);
  // Sorted by case-folded name, so "alpha" comes before "Beta"; stable, so names that differ only
  // in case keep the registry's order.
  std::stable_sort(values.begin(), values.end(), [](const RegValue& a, const RegValue& b) {
    return platform::foldCase(a.name) < platform::foldCase(b.name);
  });
  return values;
}

// The command of a value: text of a string, the first line of a
// multi-string; nullopt for any other type.
std::optional<std::string> commandOf(const RegValue& value) {
  if (isStringType(value.type)) return platform::regDataAsString(value.data);
  if (value.type == platform::REG_MULTI_SZ_T) {
    const auto lines = platform::regDataAsMultiString(value.data);
    // A multi-string with no lines gives an empty command rather than nullopt, so the entry is
    // still listed.
    return lines.empty() ? std::string() : lines.front();
  }
  return std::nullopt;
}

std::string subkeyPath(std::string_view key, std::string_view name) {
  return std::string(key) + "\\" + std::string(name);
}

}  // namespace

StartupLocationSet DefaultStartupLocations() {
  StartupLocationSet set;
  // Sets every bit from position 0 up to and including slLocalWinLogonNotify, by its position in
  // the enum.
  for (int i = 0; i <= static_cast<int>(slLocalWinLogonNotify); ++i) set.set(static_cast<std::size_t>(i));
  return set;
}

StartupLocationSet AllStartupLocations() { return StartupLocationSet().set(); }

std::string TStartupItem::LocationText() const {
  std::string text(LocationString(Location));
  // For example, "HK_LM:Run (64-bit)".
  if (!ViewMark.empty()) text += " (" + ViewMark + ")";
  return text;
}

void TStartupItem::SnapshotFields(std::vector<std::string>& out) const {
  out.push_back(LocationText());
  out.emplace_back(StatusName(Status));
  out.push_back(Value);
  out.push_back(CommandLine);
}

void TStartupItem::ReportLines(std::vector<std::string>& out, TargetFiles& files) const {
  out.push_back("Located: " + LocationText() + ", " + Value + (IsActive() ? "" : " (DISABLED)"));
  if (!RegPrefix.empty()) out.push_back("  where: " + RegPrefix + "...");
  out.push_back("command: " + CommandLine);
  out.push_back("   file: " + Filename);
  out.push_back("   size: " + std::to_string(Filesize(files)));
  const std::string digest = MD5(files);
  out.push_back("    MD5: " + digest);
  if (digest == kEmptyMd5) {
    out.push_back("         Warning: if the file is actually larger than 0 bytes,");
    out.push_back("         the checksum could not be properly calculated!");
  }
  // An empty line separates one entry's block from the next.
  out.emplace_back();
}

TStartupItem& TStartupList::add(TStartupLocation location, TStartupStatus status) {
  auto item = std::make_unique<TStartupItem>();
  item->Location = location;
  item->Status = status;
  // The collection takes ownership; the cast holds because the item handed over was a
  // TStartupItem.
  auto& added = static_cast<TStartupItem&>(AddItem(std::move(item)));
  return added;
}

void TStartupList::resolve(TStartupItem& item, std::string_view sid) {
  // An empty command skips the resolver and leaves the file empty; otherwise `resolver_` must
  // already have been set by Refresh.
  item.Filename = item.CommandLine.empty() ? std::string() : resolver_->CommandLineFile(item.CommandLine, sid);
  item.FileState = files_.fileState(item.Filename);
  // LocationUser is filled only for user places: a prefix is present, the location is neither
  // startup folder, and it is not a machine location.
  if (!item.RegPrefix.empty() && item.Location != slLocalStartup && item.Location != slUserStartup &&
      !IsMachineLocation(item.Location))
    item.LocationUser = files_.target().describeUserKey(item.RegPrefix);
}

std::size_t TStartupList::Refresh(const StartupLocationSet& locations) {
  Clear();
  locations_ = locations;
  resolver_ = std::make_unique<ItemFileResolver>(files_);
  readRunKeys();
  readStartupFolders();
  readDisabledStartup();
  readIniFiles();
  // Only the fixed places are filtered by `locations`; the readers before it run whatever the set
  // holds.
  readFixedPlaces(locations);
  return Count();
}

void TStartupList::readRunKeys() {
  const platform::WindowsTarget& target = files_.target();
  const scan::RegistryScope scope = scopeOf(target);
  for (const bool user : {false, true}) {
    for (std::size_t k = 0; k < kRunKeys.size(); ++k) {
      // Each run key's machine location is taken to be 2k and its user location 2k+1; for example,
      // k = 1 for a user gives location 3.
      const auto location = static_cast<TStartupLocation>(2 * k + (user ? 1 : 0));
      for (const TStartupStatus status : {ssActive, ssDisabled1, ssDisabled2}) {
        const std::string key = std::string(kRunKeys[k]) + std::string(StatusSuffix(status));
        for (const KeyPlace& place : keyPlaces(target, scope, user, key)) {
          for (const RegValue& value : sortedValues(target.registry(), place.location)) {
            // Only REG_SZ and REG_EXPAND_SZ values are listed here; fixed places also accept
            // multi-strings.
            if (!isStringType(value.type)) continue;
            std::string command = platform::regDataAsString(value.data);
            TStartupStatus itemStatus = status;
            // Another tool's way to switch an entry off inside the Run key.
            if (status == ssActive && command.starts_with("; ")) {
              itemStatus = ssDisabled3;
              // For example, "; app.exe /s" is listed as disabled with the command "app.exe /s";
              // this applies only in the active key.
              command.erase(0, 2);
            }
            TStartupItem& item = add(location, itemStatus);
            item.Value = value.name;
            item.CommandLine = std::move(command);
            item.Temp = place.location.keyPath;
            item.RegRoot = place.location.root;
            item.View = place.location.view;
            item.RegDataType = value.type;
            item.RegPrefix = place.prefix;
            item.ViewMark = place.viewMark;
            resolve(item, place.user);
          }
        }
      }
    }
  }
}

void TStartupList::readStartupFolders() {
  const platform::WindowsTarget& target = files_.target();
  const scan::RegistryScope scope = scopeOf(target);
  const auto readFolder = [&](TStartupLocation location, const scan::ShellFolder& folder, std::string_view sid) {
    auto listed = files_.ops().list(folder.path);
    if (!listed) return;
    std::vector<platform::FolderEntry> entries = std::move(listed).value();
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return platform::foldCase(a.name) < platform::foldCase(b.name);
    });
    for (const platform::FolderEntry& entry : entries) {
      if (entry.info.isDirectory()) continue;
      // ".lnk.disabled" is tested first because such a name does not end in ".lnk".
      const bool disabled = platform::endsWithNoCase(entry.name, std::string(".lnk") + std::string(kDisabledLinkSuffix));
      if (!disabled && !platform::endsWithNoCase(entry.name, ".lnk")) continue;
      const auto link = platform::readShellLinkFile(files_.ops(), folder.path + entry.name, target.ansiCodePage());
      // A shortcut that cannot be read adds no entry.
      if (!link) continue;
      TStartupItem& item = add(location, disabled ? ssDisabled1 : ssActive);
      item.Value = disabled ? entry.name.substr(0, entry.name.size() - kDisabledLinkSuffix.size()) : entry.name;
      item.CommandLine = link->target;
      item.Temp = folder.path;
      // Drops the folder path's trailing "\", which the join above also relies on.
      item.RegPrefix = folder.path.substr(0, folder.path.size() - 1);
      resolve(item, sid);
    }
  };
  // Common folders pass no SID; each user folder passes its origin.
  for (const auto& folder : scan::commonShellFolders(target, scope, "Common Startup"))
    readFolder(slLocalStartup, folder, {});
  for (const auto& folder : scan::userShellFolders(target, scope, "Startup"))
    readFolder(slUserStartup, folder, folder.origin);
}

void TStartupList::readDisabledStartup() {
  const platform::WindowsTarget& target = files_.target();
  const platform::Registry& registry = target.registry();
  // Only machine places are read for the store.
  for (const KeyPlace& place : keyPlaces(target, scopeOf(target), false, kMsconfigStartupKey)) {
    const scan::RegistryLocation& at = place.location;
    for (const std::string& subkey : registry.subkeys(at.root, at.keyPath, at.view)) {
      const std::string key = subkeyPath(at.keyPath, subkey);
      TStartupItem& item = add(slDisabledStartup, ssDisabled1);
      // A missing "item" or "command" value gives an empty string; the entry is listed anyway.
      item.Value = registry.stringValue(at.root, key, "item", at.view).value_or("");
      item.CommandLine = registry.stringValue(at.root, key, "command", at.view).value_or("");
      std::string folder = subkey;
      std::replace(folder.begin(), folder.end(), '^', '\\');
      // The subkey encodes a path with '^' for '\': "C:^Start^app.lnk" gives Temp "C:\Start\";
      // with no '^', rfind's npos + 1 is 0 and Temp is empty.
      item.Temp = folder.substr(0, folder.rfind('\\') + 1);
      item.StoreSubkey = key;
      item.RegRoot = at.root;
      item.View = at.view;
      item.RegPrefix = place.prefix;
      item.ViewMark = place.viewMark;
      resolve(item, {});
    }
  }
}

void TStartupList::readIniFiles() {
  const platform::WindowsTarget& target = files_.target();
  for (const IniPlace& place : kIniPlaces) {
    const std::string path = target.systemRoot() + "\\" + std::string(place.file);
    const auto bytes = files_.ops().readFile(path);
    if (!bytes) continue;
    const std::string text = platform::ansiToUtf8(std::string(bytes.value().begin(), bytes.value().end()),
                                                  target.ansiCodePage());
    const auto values = IniSectionValues(text, place.section);
    for (const TStartupStatus status : {ssActive, ssDisabled1}) {
      const std::string key = std::string(place.key) + std::string(StatusSuffix(status));
      for (const auto& [name, value] : values) {
        // Names match without regard to case, and each matching line with a non-empty value adds
        // its own entry.
        if (!platform::equalsNoCase(name, key) || value.empty()) continue;
        TStartupItem& item = add(place.location, status);
        item.Value = name;
        item.CommandLine = value;
        item.RegPrefix = path;
        item.Temp = path;
        // The shell of system.ini is started by a system long gone; its
        // command names no file worth a digest.
        if (place.location != slSystemIniShell) resolve(item, {});
      }
    }
  }
}

void TStartupList::readNotify() {
  const platform::WindowsTarget& target = files_.target();
  const platform::Registry& registry = target.registry();
  for (const auto& [key, status] : {std::pair{kNotifyKey, ssActive}, std::pair{kNotifyDisabledKey, ssDisabled1}}) {
    for (const KeyPlace& place : keyPlaces(target, scopeOf(target), false, key)) {
      const scan::RegistryLocation& at = place.location;
      for (const std::string& subkey : registry.subkeys(at.root, at.keyPath, at.view)) {
        const std::string path = subkeyPath(at.keyPath, subkey);
        const auto dll = registry.value(at.root, path, "dllname", at.view);
        // A subkey without "dllname", or whose data is neither a string nor a multi-string, is
        // skipped; for a multi-string, its first line is used.
        const auto command = dll ? commandOf(*dll) : std::nullopt;
        if (!command) continue;
        TStartupItem& item = add(slLocalWinLogonNotify, status);
        item.Value = subkey;
        item.CommandLine = *command;
        item.Temp = path;
        item.RegRoot = at.root;
        item.View = at.view;
        // `dll` is set whenever `command` is, so dereferencing it here is sound.
        item.RegDataType = dll->type;
        item.RegPrefix = place.prefix;
        item.ViewMark = place.viewMark;
        resolve(item, {});
      }
    }
  }
}

void TStartupList::readFixedPlaces(const StartupLocationSet& locations) {
  const platform::WindowsTarget& target = files_.target();
  const platform::Registry& registry = target.registry();
  const scan::RegistryScope scope = scopeOf(target);
  for (const FixedPlace& fixed : kFixedPlaces) {
    if (!locations.test(static_cast<std::size_t>(fixed.location))) continue;
    if (fixed.location == slLocalWinLogonNotify) {
      // The notify keys are read by their own reader, once for each fixed place with this
      // location.
      readNotify();
      continue;
    }
    for (const KeyPlace& place : keyPlaces(target, scope, fixed.user, fixed.key)) {
      const scan::RegistryLocation& at = place.location;
      const auto entry = [&](const std::string& name, const std::string& key, const RegValue* value,
                             const std::string& command) {
        // A null `value` marks a missing place: the entry is listed disabled, and REG_SZ is taken
        // as its type.
        TStartupItem& item = add(fixed.location, value ? ssActive : ssDisabled1);
        item.Value = name;
        item.CommandLine = command;
        item.Temp = key;
        item.RegRoot = at.root;
        item.View = at.view;
        item.RegDataType = value ? value->type : platform::REG_SZ_T;
        item.RegPrefix = place.prefix;
        item.ViewMark = place.viewMark;
        resolve(item, place.user);
      };
      if (fixed.kind == FixedPlaceKind::Value) {
        const auto value = registry.value(at.root, at.keyPath, fixed.value, at.view);
        const auto command = value ? commandOf(*value) : std::nullopt;
        // A value that is missing, or whose type is not a string, is listed disabled with an empty
        // command only while StoreEmptyData is set.
        if (command)
          entry(std::string(fixed.value), at.keyPath, &*value, *command);
        else if (StoreEmptyData)
          entry(std::string(fixed.value), at.keyPath, nullptr, {});
      } else if (fixed.kind == FixedPlaceKind::EveryValue) {
        // Every string or multi-string value of the key becomes an entry; other types are passed
        // over.
        for (const RegValue& value : sortedValues(registry, at))
          if (const auto command = commandOf(value)) entry(value.name, at.keyPath, &value, *command);
      } else {
        // Each subkey's named value becomes an entry named after the subkey, with Temp set to the
        // subkey's path.
        for (const std::string& subkey : registry.subkeys(at.root, at.keyPath, at.view)) {
          const std::string path = subkeyPath(at.keyPath, subkey);
          const auto value = registry.value(at.root, path, fixed.value, at.view);
          if (const auto command = value ? commandOf(*value) : std::nullopt) entry(subkey, path, &*value, *command);
        }
      }
    }
  }
}

}  // namespace kv::tools
