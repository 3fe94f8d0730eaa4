/*
 * Builds the uninstall list by walking every Uninstall key place, first the machine's and then the
 * users'. Each subkey's named values are copied into a TUninstallItem through two member-pointer
 * tables. Items render themselves as snapshot fields and report lines. Delete removes an entry's
 * recorded key through RegistryEdit and drops the item only when that edit reports it done.
 */
#include "tools/uninstall_list.h"

#include "tools/item_file.h"
#include "tools/key_values.h"
#include "tools/registry_places.h"

namespace kv::tools {
namespace {

constexpr std::string_view kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Zero counts as absent, so a value stored as 0 gets no report line, just like a missing one.
void addNumber(std::vector<std::string>& out, const char* label, std::uint32_t number) {
  if (number > 0) out.push_back(label + std::to_string(number));
}

// An empty text gets no report line, so the report shows only the values the entry actually has.
void addText(std::vector<std::string>& out, const char* label, const std::string& text) {
  if (!text.empty()) out.push_back(label + text);
}

// Each field is paired with the registry value name it comes from, so a new field needs only one
// more table row. Every listed field is overwritten from the values read.
void readFields(TUninstallItem& item, const KeyValues& values) {
  const std::pair<std::string TUninstallItem::*, const char*> texts[] = {
      {&TUninstallItem::UninstallString, "UninstallString"}, {&TUninstallItem::DisplayIcon, "DisplayIcon"},
      {&TUninstallItem::DisplayNameText, "DisplayName"},     {&TUninstallItem::DisplayVersion, "DisplayVersion"},
      {&TUninstallItem::Comments, "Comments"},               {&TUninstallItem::Contact, "Contact"},
      {&TUninstallItem::HelpLink, "HelpLink"},               {&TUninstallItem::HelpTelephone, "HelpTelephone"},
      {&TUninstallItem::InstallDate, "InstallDate"},         {&TUninstallItem::InstallLocation, "InstallLocation"},
      {&TUninstallItem::InstallSource, "InstallSource"},     {&TUninstallItem::Publisher, "Publisher"},
      {&TUninstallItem::Readme, "Readme"},                   {&TUninstallItem::Size, "Size"},
      {&TUninstallItem::URLInfoAbout, "URLInfoAbout"}};
  for (const auto& [field, name] : texts) item.*field = values.text(name);
  const std::pair<std::uint32_t TUninstallItem::*, const char*> numbers[] = {
      {&TUninstallItem::EstimatedSize, "EstimatedSize"},
      {&TUninstallItem::Language, "Language"},
      {&TUninstallItem::NoModify, "NoModify"},
      {&TUninstallItem::NoRemover, "NoRemover"},
      {&TUninstallItem::NoRepair, "NoRepair"},
      {&TUninstallItem::SystemComponent, "SystemComponent"},
      {&TUninstallItem::TSAware, "TSAware"},
      {&TUninstallItem::Version, "Version"},
      {&TUninstallItem::VersionMajor, "VersionMajor"},
      {&TUninstallItem::VersionMinor, "VersionMinor"},
      {&TUninstallItem::WindowsInstaller, "WindowsInstaller"}};
  for (const auto& [field, name] : numbers) item.*field = values.number(name);
}

}  // namespace

std::string TUninstallItem::IconFile(const TargetFiles& files) const {
  return !DisplayIcon.empty() && files.fileExists(DisplayIcon) ? DisplayIcon : std::string();
}

// The first field identifies the key: a user entry gives the hive, a backslash and the key, while
// a machine entry gives the prefix straight before the key, since the prefix already ends in a
// backslash, e.g. "PE_D\" and "App" give "PE_D\App".
void TUninstallItem::SnapshotFields(std::vector<std::string>& out) const {
  out.insert(out.end(), {(User.empty() ? Prefix : User + "\\") + Key, DisplayNameText, DisplayVersion, UninstallString});
}

// The heading carries the name, version and key, then marks for the 32-bit view, a further
// installation and a user hive. Each later line appears only for a non-empty or non-zero value.
// The closing empty line separates entries.
void TUninstallItem::ReportLines(std::vector<std::string>& out, TargetFiles&) const {
  out.push_back(DisplayNameText + " " + DisplayVersion + " (" + Key + ")" +
                (ViewMark == "32-bit" ? " (32-bit)" : "") + (Prefix.empty() ? "" : " [" + Prefix + "]") +
                (User.empty() ? "" : " [user " + User + "]"));
  addNumber(out, "         version: ", Version);
  addNumber(out, " version (major): ", VersionMajor);
  addNumber(out, " version (minor): ", VersionMinor);
  addNumber(out, "  estimated size: ", EstimatedSize);
  addText(out, "            size: ", Size);
  addText(out, "    install date: ", InstallDate);
  addText(out, "install location: ", InstallLocation);
  addText(out, "  install source: ", InstallSource);
  addText(out, "   uninstall cmd: ", UninstallString);
  addText(out, "       publisher: ", Publisher);
  addText(out, "        comments: ", Comments);
  addText(out, "         contact: ", Contact);
  addText(out, "       help link: ", HelpLink);
  addText(out, "  help telephone: ", HelpTelephone);
  addText(out, "          readme: ", Readme);
  addText(out, "       about URL: ", URLInfoAbout);
  out.emplace_back();
}

std::size_t TUninstallList::Refresh() {
  Clear();
  const platform::WindowsTarget& target = files_.target();
  const platform::Registry& registry = target.registry();
  ItemFileResolver resolver(files_);
  const scan::RegistryScope scope = scopeOf(target);
  // Machine places come first and per-user places second, so machine entries precede user entries
  // in the list.
  for (const bool user : {false, true}) {
    for (const KeyPlace& place : keyPlaces(target, scope, user, kUninstall)) {
      const scan::RegistryLocation& at = place.location;
      // The prefix is whatever stands between the leading character and the Uninstall path. For
      // "\SOFTWARE\...\Uninstall" this is substr(1, 0), which is empty; for
      // "\PE_D\SOFTWARE\...\Uninstall" it is substr(1, 5), which is "PE_D\". Per-user places
      // always get an empty prefix.
      const std::string prefix = user ? std::string() : at.keyPath.substr(1, at.keyPath.size() - kUninstall.size() - 1);
      for (const std::string& key : registry.subkeys(at.root, at.keyPath, at.view)) {
        auto item = std::make_unique<TUninstallItem>();
        // Place keeps the full subkey path and its view, so Delete later removes exactly the key
        // that was read, even when both views hold a subkey of that name.
        item->Place = {at.root, at.keyPath + "\\" + key, at.view};
        readFields(*item, KeyValues(registry.values(at.root, item->Place.key, at.view)));
        item->Key = key;
        item->Prefix = prefix;
        item->User = place.user;
        item->ViewMark = place.viewMark;
        // The file is resolved only from a non-empty uninstall command; otherwise Filename keeps
        // its default.
        if (!item->UninstallString.empty()) item->Filename = resolver.CommandLineFile(item->UninstallString);
        AddItem(std::move(item));
      }
    }
  }
  return Count();
}

ToolChange TUninstallList::Delete(std::size_t index, platform::WindowsTarget& target, const ToolBackups& backups) {
  const TUninstallItem& item = (*this)[index];
  // This check runs before any RegistryEdit is made, so a refused entry causes no backup and no
  // registry access.
  if (item.Key.empty()) return ToolChange::Refused("the entry names no key; nothing was deleted");
  // The change is labelled with the display name, or with the key name when the entry has no
  // display name.
  RegistryEdit change(target, backups, "Uninstall entry " + (item.DisplayNameText.empty() ? item.Key : item.DisplayNameText));
  ToolChange result = change.DeleteKey(item.Place, "Uninstall entry");
  // The list changes only after the key deletion is reported done, so a refused or failed delete
  // leaves the list and the registry in step.
  if (result.done) RemoveItem(index);
  return result;
}

}  // namespace kv::tools
