/*
 * Builds the service list for the target's main SYSTEM key and each further installation's SYSTEM
 * key. For each system key it collects the control sets, "CurrentControlSet" and subkeys starting
 * with "ControlSet". Each set is tagged with the roles its Select key gives it. Each subkey of a
 * set's Services key becomes one TServiceEntry, filled from that key's values and given an image
 * file looked up on the target's drives. Entries give their fields to snapshots and their report
 * lines to the log. Refresh clears the list first, so calling it again rebuilds the list rather
 * than adding to it.
 */
#include "tools/service_list.h"

#include <cstdio>

#include "platform/text_codec.h"
#include "tools/key_values.h"

namespace kv::tools {
namespace {

using platform::RegRoot;

constexpr std::string_view kCurrentControlSet = "CurrentControlSet";
constexpr std::string_view kControlSet = "ControlSet";

std::string commaText(const std::vector<std::string>& items) {
  std::string text;
  // Items are joined with commas: {"A","B"} gives "A,B", and an empty list gives an empty text.
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

// The control-set number a "Select" value names; -1 when it is missing.
long long selected(const platform::Registry& registry, const std::string& selectKey, std::string_view name) {
  const auto number = registry.numberValue(RegRoot::LocalMachine, selectKey, name);
  // -1 never equals a control-set number here, because statusOf only compares numbers of at least
  // 1, so a missing Select value gives no role.
  return number ? static_cast<long long>(*number) : -1;
}

std::set<TControlSetType> statusOf(const platform::Registry& registry, const std::string& systemKey,
                                   const std::string& controlSet) {
  // The CurrentControlSet name gets the current role without any Select value being read.
  if (platform::equalsNoCase(controlSet, kCurrentControlSet)) return {TControlSetType::cstCurrent};
  unsigned number = 0;
  // Reads the digits after "ControlSet": "ControlSet002" gives 2. A name with no number after it,
  // or with 0, gets no role. Callers pass only names starting with "ControlSet", so the offset
  // stays inside the text.
  if (std::sscanf(controlSet.c_str() + kControlSet.size(), "%u", &number) != 1 || number == 0) return {};
  const std::string selectKey = systemKey + "\\Select";
  std::set<TControlSetType> status;
  const std::pair<const char*, TControlSetType> kinds[] = {{"Current", TControlSetType::cstCurrent},
                                                           {"Default", TControlSetType::cstDefault},
                                                           {"Failed", TControlSetType::cstFailed},
                                                           {"LastKnownGood", TControlSetType::cstLastKnownGood}};
  // One set can hold several roles: with Current and Default both 1, ControlSet001 gets both
  // cstCurrent and cstDefault.
  for (const auto& [name, kind] : kinds)
    if (selected(registry, selectKey, name) == number) status.insert(kind);
  return status;
}

}  // namespace

std::string ServiceImageFile(std::string_view imagePath) {
  std::string file(imagePath);
  // Only an image path that ends in "system32\svchost" is changed. "...\System32\svchost" becomes
  // "...\System32\svchost.exe", while a command line with arguments after it is left as it is.
  if (platform::endsWithNoCase(file, "system32\\svchost")) file += ".exe";
  return file;
}

void TServiceEntry::SnapshotFields(std::vector<std::string>& out) const {
  // The control set is among the fields, so the same service under two control sets gives two
  // different field lists.
  out.insert(out.end(), {ControlSet, RegistryKey, DisplayName, Filename, std::to_string(Start), std::to_string(SType)});
}

void TServiceEntry::ReportLines(std::vector<std::string>& out, TargetFiles& files) const {
  out.push_back("Service (registry key): " + RegistryKey);
  if (!RegistryPath.empty()) out.push_back(" Registry path: " + RegistryPath);
  if (!DisplayName.empty()) out.push_back("  Display name: " + DisplayName);
  if (!Description.empty()) out.push_back("   Description: " + Description);
  if (!ObjectName.empty()) out.push_back("   Object name: " + ObjectName);
  // Size and MD5 are asked for only when an image path is known; both come from the base item,
  // given the files.
  if (!Filename.empty()) {
    out.push_back("    Image path: " + Filename);
    out.push_back("    Image size: " + std::to_string(Filesize(files)));
    out.push_back("     Image MD5: " + MD5(files));
  }
  out.push_back("   Control Set: " + ControlSet);
  out.push_back("         Start: " + std::to_string(Start));
  out.push_back("          Type: " + std::to_string(SType));
  out.push_back(" Error Control: " + std::to_string(ErrorControl));
  if (!DependOnService.empty()) out.push_back(" Depends On services: " + commaText(DependOnService));
  if (!DependOnGroup.empty()) out.push_back(" Depends On group: " + commaText(DependOnGroup));
  // The empty line separates one entry's report from the next.
  out.emplace_back();
}

void TServiceList::addControlSet(const std::string& systemKey, const std::string& name,
                                 const std::set<TControlSetType>& status, ItemFileResolver& resolver) {
  const platform::Registry& registry = files_.target().registry();
  // Example: system key "SYSTEM" and set "ControlSet001" give "SYSTEM\ControlSet001\Services".
  const std::string services = systemKey + "\\" + name + "\\Services";
  // A further installation's paths name its own drives.
  const std::string context = systemKey.starts_with("PE_") ? systemKey : std::string();
  for (const std::string& key : registry.subkeys(RegRoot::LocalMachine, services)) {
    const KeyValues values(registry.values(RegRoot::LocalMachine, services + "\\" + key));
    auto entry = std::make_unique<TServiceEntry>();
    entry->ControlSet = name;
    entry->ControlSetStatus = status;
    entry->RegistryKey = key;
    entry->RegistryPath = "HKEY_LOCAL_MACHINE\\" + services;
    entry->DisplayName = values.text("DisplayName");
    entry->Description = values.text("Description");
    entry->ObjectName = values.text("ObjectName");
    entry->ErrorControl = values.number("ErrorControl");
    entry->Start = values.number("Start");
    entry->SType = values.number("Type");
    entry->DependOnGroup = values.lines("DependOnGroup");
    entry->DependOnService = values.lines("DependOnService");
    entry->Filename = values.text("ImagePath");
    if (!entry->Filename.empty()) {
      const std::string image = ServiceImageFile(entry->Filename);
      // Drivers name their file below the Windows folder, programs give a
      // command line; each way is tried when the other finds nothing.
      entry->ResolvedFile = context.empty() ? resolver.CommandLineFile(image) : resolver.ResolveItemFile(image, context);
      if (!files_.fileExists(entry->ResolvedFile)) {
        // The other lookup replaces the first result only when its file exists. Otherwise the
        // first result stays, even if that file is missing too.
        std::string other = context.empty() ? resolver.ResolveItemFile(image, context) : resolver.CommandLineFile(image);
        if (files_.fileExists(other)) entry->ResolvedFile = std::move(other);
      }
    }
    AddItem(std::move(entry));
  }
}

std::size_t TServiceList::Refresh() {
  // Clearing first means entries from an earlier refresh never stay in the list.
  Clear();
  const platform::WindowsTarget& target = files_.target();
  const platform::Registry& registry = target.registry();
  ItemFileResolver resolver(files_);
  std::vector<std::string> systems{"SYSTEM"};
  // Each further installation's SYSTEM key is its registry prefix followed by "SYSTEM".
  for (const auto& installation : target.installations()) systems.push_back(installation.registryPrefix + "SYSTEM");
  for (const std::string& system : systems) {
    std::vector<std::string> sets;
    bool current = false;
    for (const std::string& name : registry.subkeys(RegRoot::LocalMachine, system)) {
      if (platform::equalsNoCase(name, kCurrentControlSet)) {
        // The flag keeps CurrentControlSet in the list once, even when a hive lists it more than
        // once in different cases.
        if (!current) sets.push_back(std::string(kCurrentControlSet));
        current = true;
      } else if (platform::startsWithNoCase(name, kControlSet)) {
        sets.push_back(name);
      }
    }
    // Offline the control set in use is a link, which a hive may not list.
    if (!current && registry.keyExists(RegRoot::LocalMachine, system + "\\" + std::string(kCurrentControlSet)))
      sets.insert(sets.begin(), std::string(kCurrentControlSet));
    for (const std::string& name : sets) addControlSet(system, name, statusOf(registry, system, name), resolver);
  }
  // The count covers every entry from every control set of every installation.
  return Count();
}

}  // namespace kv::tools
