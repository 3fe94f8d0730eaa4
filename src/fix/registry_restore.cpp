#include "fix/registry_restore.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/registry.h"
#include "platform/text_codec.h"

namespace kv::fix {
namespace {

using platform::KeyPath;
using platform::RegOperation;
using platform::RegRoot;

// The place a registry backup names.
struct Place {
  RegRoot root;
  KeyPath key;       // every name; the last may be a value's
  std::string text;  // the path as written, since a value's name may hold backslashes
};

// Below HKEY_LOCAL_MACHINE and HKEY_USERS each hive is a key of its own.
std::size_t shallowestKey(RegRoot root) {
  return root == RegRoot::LocalMachine || root == RegRoot::Users ? 2 : 1;
}

std::optional<Place> placeOf(std::string_view destination) {
  const auto cut = destination.find('\\');
  if (cut == std::string_view::npos) return std::nullopt;
  const auto root = platform::parseRootName(destination.substr(0, cut));
  if (!root) return std::nullopt;
  std::string_view text = destination.substr(cut);
  while (!text.empty() && text.front() == '\\') text.remove_prefix(1);
  Place place{*root, platform::splitKeyPath(text), std::string(text)};
  if (place.key.size() < shallowestKey(*root)) return std::nullopt;
  return place;
}

// The key as the export names it, and without each "Wow6432Node" in it: a
// backup read through the 32-bit view names its keys where they lie.
std::vector<KeyPath> namesOf(const std::string& keyPath) {
  const KeyPath key = platform::splitKeyPath(keyPath);
  std::vector<KeyPath> names{key};
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (!platform::equalsNoCase(key[i], "Wow6432Node")) continue;
    KeyPath without = key;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
    names.push_back(std::move(without));
  }
  return names;
}

bool insideKey(const RegOperation& op, const Place& place) {
  if (op.root != place.root) return false;
  const std::vector<KeyPath> names = namesOf(op.keyPath);
  return std::any_of(names.begin(), names.end(),
                     [&](const KeyPath& key) { return platform::keyPathStartsWith(key, place.key); });
}

// The rest of the place below `key`; nullopt when the place does not lie
// below it.
std::optional<std::string_view> placeBelow(const KeyPath& key, const Place& place) {
  const std::string prefix = platform::joinKeyPath(key) + "\\";
  if (place.text.size() < prefix.size() || !platform::equalsNoCase(place.text.substr(0, prefix.size()), prefix))
    return std::nullopt;
  return std::string_view(place.text).substr(prefix.size());
}

// The place names the value "name", or "name=data" for a change of it.
bool namesValue(std::string_view placed, std::string_view name) {
  if (platform::equalsNoCase(placed, name)) return true;
  return placed.size() > name.size() && placed[name.size()] == '=' &&
         platform::equalsNoCase(placed.substr(0, name.size()), name);
}

bool isTheValue(const RegOperation& op, const Place& place) {
  if (op.root != place.root || op.kind == RegOperation::Kind::DeleteKey) return false;
  for (const KeyPath& key : namesOf(op.keyPath)) {
    const auto placed = placeBelow(key, place);
    if (placed && (op.kind == RegOperation::Kind::OpenKey || namesValue(*placed, op.value.name))) return true;
  }
  return false;
}

// The first operation that leaves the place, read as a key backup or as a
// value backup, whichever the export's first key suggests; nullptr when
// either reading holds the whole export.
const RegOperation* strayOperation(const std::vector<RegOperation>& operations, const Place& place) {
  const auto outsideKey = std::find_if(operations.begin(), operations.end(),
                                       [&](const RegOperation& op) { return !insideKey(op, place); });
  if (outsideKey == operations.end()) return nullptr;
  const auto notTheValue = std::find_if(operations.begin(), operations.end(),
                                        [&](const RegOperation& op) { return !isTheValue(op, place); });
  if (notTheValue == operations.end()) return nullptr;
  return insideKey(operations.front(), place) ? &*outsideKey : &*notTheValue;
}

std::string described(const RegOperation& op) {
  std::string text = platform::rootLongName(op.root) + "\\" + op.keyPath;
  if (op.kind == RegOperation::Kind::SetValue || op.kind == RegOperation::Kind::DeleteValue)
    text += op.value.name.empty() ? " (its default value)" : " (its value \"" + op.value.name + "\")";
  return text;
}

RegistryPlan refused(const std::string& archiveName, const std::string& why) {
  return {"restoring " + archiveName + ": " + why + "; nothing restored", {}};
}

}  // namespace

RegistryPlan PlanRegistryImport(const ZipArchiveReader& zip, const std::string& archiveName, const TBackupFile& item,
                                unsigned ansiCodePage) {
  const std::string exportName = item.DisplayName();
  const auto entry = std::find_if(zip.entries().begin(), zip.entries().end(), [&](const ZipEntryInfo& e) {
    return !e.isFolder() && platform::equalsNoCase(e.name, exportName);
  });
  if (entry == zip.entries().end() || exportName.empty())
    return refused(archiveName, "the archive holds no registry export \"" + exportName + "\"");
  const std::optional<Place> place = placeOf(item.Destination);
  if (!place) return refused(archiveName, "the location \"" + item.Destination + "\" names no key inside a hive");

  std::vector<RegOperation> operations;
  try {
    operations = platform::parseRegText(zip.read(entry->name), ansiCodePage);
  } catch (const platform::RegTextError& e) {
    return refused(archiveName, "its registry export \"" + entry->name + "\" cannot be read: " + e.what());
  }
  if (const RegOperation* stray = strayOperation(operations, *place))
    return refused(archiveName, "its registry export touches " + described(*stray) + ", outside its location " +
                                    item.Destination);
  return {{}, std::move(operations)};
}

}  // namespace kv::fix
