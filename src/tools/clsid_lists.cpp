/*
 * Builds and edits the two lists declared in the header. TCLSIDManager::Refresh walks the helper
 * key and both code-store keys at every place keyPlaces returns and makes one item per subkey. For
 * each item it reads the class key's caption and InprocServer32 library, and matches the class ID
 * against the database when one is given. The items then write their report lines and resolve
 * their files through TargetFiles and ItemFileResolver. The four change methods go through a
 * RegistryEdit, which refuses, backs up and commits, and an item's fields change only when the
 * result is done. The indices these methods take refer to the lists as the last Refresh left them.
 */
#include "tools/clsid_lists.h"

#include <cstdio>

#include "browsers/file_version.h"
#include "platform/file_time.h"
#include "platform/local_time_text.h"
#include "platform/text_codec.h"
#include "tools/item_file.h"
#include "tools/registry_places.h"
#include "tools/resource_caption.h"

namespace kv::tools {
namespace {

using platform::RegRoot;

// Passes repeat until one strips nothing, so stacked marks in any order all go, and case is
// ignored. For example, "a.dll__BHODemonDisabled__TarvexKVDisabled" loses the second mark in the
// first pass and the first mark in the second pass; the third pass strips nothing and ends the
// loop.
std::string stripMarks(std::string name) {
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (const std::string_view mark : {kBhoDisabledMark, kOwnDisabledMark})
      if (platform::endsWithNoCase(name, mark)) {
        name.resize(name.size() - mark.size());
        stripped = true;
      }
  }
  return name;
}

// The name is right-aligned in 18 columns and followed by ": ". A value shorter than 18 is padded
// on the left to 18, so "Filesize" with "1234" yields ten spaces, "Filesize: ", fourteen spaces,
// then "1234".
std::string attributeLine(std::string_view name, std::string_view value) {
  char line[64];
  std::snprintf(line, sizeof line, "%18s: ", std::string(name).c_str());
  std::string out = line;
  if (value.size() < 18) out += std::string(18 - value.size(), ' ');
  return out + std::string(value);
}

// Each set bit adds its word with a trailing space, in table order, so readonly plus hidden gives
// "readonly hidden ". Bits not in the table are ignored, and no bits gives an empty string.
std::string attributeWords(std::uint32_t attributes) {
  std::string words;
  const std::pair<std::uint32_t, const char*> bits[] = {
      {platform::FILE_ATTRIBUTE_READONLY, "readonly "}, {platform::FILE_ATTRIBUTE_HIDDEN, "hidden "},
      {platform::FILE_ATTRIBUTE_SYSTEM, "sysfile "},    {platform::FILE_ATTRIBUTE_DIRECTORY, "directory "},
      {platform::FILE_ATTRIBUTE_ARCHIVE, "archive "},   {platform::FILE_ATTRIBUTE_REPARSE_POINT, "symlink "}};
  for (const auto& [bit, word] : bits)
    if (attributes & bit) words += word;
  return words;
}

// Local time of the machine the report is read on, in one fixed form.
std::string dateText(platform::FileTime time) {
  return platform::localTimeText(platform::systemFromFileTime(time), "%Y-%m-%d %H:%M:%S");
}

// Only REG_SZ and REG_EXPAND_SZ data counts. A missing value or any other type gives nullopt,
// which every caller here turns into an empty string.
std::optional<std::string> stringOf(const platform::Registry& registry, const scan::RegistryLocation& at,
                                    const std::string& key, std::string_view name = {}) {
  const auto value = registry.value(at.root, key, name, at.view);
  if (!value || (value->type != platform::REG_SZ_T && value->type != platform::REG_EXPAND_SZ_T)) return std::nullopt;
  return platform::regDataAsString(value->data);
}

// "\PE_D\" of a key read below an installation, "\" for the target's own.
std::string installationRoot(const std::string& keyPath, std::string_view listKey) {
  // Precondition: keyPath ends with listKey. The result is whatever comes before it, e.g. "\PE_D\"
  // + kBhoKey gives "\PE_D\".
  return keyPath.substr(0, keyPath.size() - listKey.size());
}

}  // namespace

// Appends the class ID, then whatever caption Caption() picks: the resolved caption, the entry's
// own caption, or the class caption.
void TCLSIDEntry::SnapshotFields(std::vector<std::string>& out) const {
  out.push_back(CLSID);
  out.push_back(Caption());
}

// Splits the resolved file at its last backslash, and the folder keeps that backslash:
// "C:\Windows\a.dll" gives "C:\Windows\" and "a.dll". A path with no backslash has an empty
// folder.
void TCLSIDEntry::FileAttributeLines(std::vector<std::string>& out, TargetFiles& files) const {
  const std::string& path = ItemFile(files);
  const std::size_t slash = path.rfind('\\');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // A missing file still reports its folder and name, unless the path is empty, in which case
  // nothing is written at all.
  if (!files.fileExists(path)) {
    if (path.empty()) return;
    out.push_back(attributeLine("Path", folder));
    out.push_back(attributeLine("Long name", name));
    return;
  }
  const auto info = files.ops().info(path);
  out.push_back(attributeLine("Path", folder));
  out.push_back(attributeLine("Long name", name));
  // The short name and the three dates need info() to succeed; size, MD5 and CRC32 are written
  // either way.
  if (info) {
    if (!info.value().shortName.empty()) out.push_back(attributeLine("Short name", info.value().shortName));
    out.push_back(attributeLine("Date (created)", dateText(info.value().creationTime)));
    out.push_back(attributeLine("Date (last access)", dateText(info.value().lastAccessTime)));
    out.push_back(attributeLine("Date (last write)", dateText(info.value().lastWriteTime)));
  }
  out.push_back(attributeLine("Filesize", std::to_string(Filesize(files))));
  if (info) out.push_back(attributeLine("Attributes", attributeWords(info.value().attributes)));
  out.push_back(attributeLine("MD5", MD5(files)));
  out.push_back(attributeLine("CRC32", files.crc32(path)));
  if (const std::string version = browsers::fileVersionText(files.ops(), path); !version.empty() && version != "0.0.0.0")
    out.push_back(attributeLine("Version", version));
}

// Precondition: CLSIDDBInfo is non-null, which both callers check first. "<br>" in the description
// and the file name becomes " - ", so each stays on one report line.
void TCLSIDEntry::DatabaseLines(std::vector<std::string>& out) const {
  const auto noBreaks = [](std::string text) {
    for (std::size_t at; (at = text.find("<br>")) != std::string::npos;) text.replace(at, 4, " - ");
    return text;
  };
  out.push_back("       description: " + noBreaks(CLSIDDBInfo->FDescription));
  out.push_back("    classification: " + std::string(rules::legitStatusCaption(CLSIDDBInfo->FLegitStatus)));
  out.push_back("    known filename: " + noBreaks(CLSIDDBInfo->FFilename));
  out.push_back("         info link: " + CLSIDDBInfo->FLink);
  out.push_back("       info source: " + CLSIDDBInfo->FSource);
}

// When the database has an entry, only lsLegitimate counts as harmless; without an entry the base
// class decides.
bool TBHOItem::IsHarmless() const {
  if (CLSIDDBInfo) return CLSIDDBInfo->FLegitStatus == rules::lsLegitimate;
  return TSystemLogItem::IsHarmless();
}

std::string TBHOItem::UnmarkedFilename() const { return stripMarks(Filename); }

// First resolves the unmarked library against the list's key. Only when that file does not exist
// and the name is not empty is the name read as a command line, and that result replaces the first
// only if its file exists.
std::string TBHOItem::CompleteFilename(const TargetFiles& files) const {
  const std::string unmarked = UnmarkedFilename();
  ItemFileResolver resolver(files);
  std::string file = resolver.ResolveItemFile(unmarked, RegistryKey);
  if (!files.fileExists(file) && !unmarked.empty()) {
    std::string fromCommand = resolver.CommandLineFile(unmarked);
    if (files.fileExists(fromCommand)) file = std::move(fromCommand);
  }
  return file;
}

// The view mark is added only when the entry's place has one. Database lines appear only when the
// database knows the class as a helper. The final empty line separates entries.
void TBHOItem::ReportLines(std::vector<std::string>& out, TargetFiles& files) const {
  out.push_back(CLSID + " (" + Caption() + ")");
  out.push_back("          location: HKEY_LOCAL_MACHINE" + RegistryKey + (ViewMark.empty() ? "" : " (" + ViewMark + ")"));
  out.push_back("          BHO name: " + BHOCaption);
  out.push_back("        CLSID name: " + CLSIDCaption);
  if (CLSIDDBInfo && CLSIDDBInfo->FIsBHO) DatabaseLines(out);
  FileAttributeLines(out, files);
  out.emplace_back();
}

// Unlike a helper, the stored library is always read as a command line first, and the result is
// then resolved against the key.
std::string TDPFItem::CompleteFilename(const TargetFiles& files) const {
  ItemFileResolver resolver(files);
  return resolver.ResolveItemFile(resolver.CommandLineFile(Filename), RegistryKey);
}

void TDPFItem::ReportLines(std::vector<std::string>& out, TargetFiles& files) const {
  out.push_back(CLSID + " (" + Caption() + ")");
  out.push_back("          DPF name: " + DPFCaption);
  out.push_back("        CLSID name: " + CLSIDCaption);
  out.push_back("         Installer: " + InstallerFile);
  out.push_back("          Codebase: " + Codebase);
  if (CLSIDDBInfo && CLSIDDBInfo->FIsDPF) DatabaseLines(out);
  FileAttributeLines(out, files);
  out.emplace_back();
}

// Both lists are cleared first, so item references and indices taken before this call no longer
// hold.
void TCLSIDManager::Refresh() {
  bhos_.Clear();
  dpfs_.Clear();
  const platform::WindowsTarget& target = files_.target();
  const platform::Registry& registry = target.registry();
  const scan::RegistryScope scope = scopeOf(target);
  ItemFileResolver resolver(files_);
  // ResolvedCaption is set only when resolution changed the caption. For a plain caption it stays
  // empty, and Caption() falls back to the entry's own caption or the class caption.
  const auto resolveCaption = [&](TCLSIDEntry& item) {
    const std::string caption = item.Caption();
    if (std::string resolved = ResolveCaption(caption, resolver, files_); resolved != caption)
      item.ResolvedCaption = std::move(resolved);
  };
  // Sets CLSIDCaption from the class key, and sets Filename from InprocServer32 only when that
  // value is a string type. The value is returned in that case, so the caller can keep its type.
  const auto fillClass = [&](TCLSIDEntry& item, const scan::RegistryLocation& at) -> std::optional<platform::RegValue> {
    item.CLSIDCaption = stringOf(registry, at, item.ClassKey()).value_or("");
    auto library = registry.value(at.root, item.ClassKey() + "\\InprocServer32", "", at.view);
    if (library && (library->type == platform::REG_SZ_T || library->type == platform::REG_EXPAND_SZ_T)) {
      item.Filename = platform::regDataAsString(library->data);
      return library;
    }
    return std::nullopt;
  };
  for (const KeyPlace& place : keyPlaces(target, scope, false, kBhoKey)) {
    const scan::RegistryLocation& at = place.location;
    const std::string root = installationRoot(at.keyPath, kBhoKey);
    for (const std::string& clsid : registry.subkeys(at.root, at.keyPath, at.view)) {
      auto item = std::make_unique<TBHOItem>();
      item->CLSID = clsid;
      item->RegistryKey = at.keyPath;
      // The class key is read below the same installation root as the list, e.g.
      // "\PE_D\SOFTWARE\Classes\CLSID\{...}".
      item->RegistryKeyClasses = root + "SOFTWARE\\Classes\\CLSID";
      item->View = at.view;
      item->ViewMark = place.viewMark;
      item->BHOCaption = stringOf(registry, at, at.keyPath + "\\" + clsid).value_or("");
      const auto library = fillClass(*item, at);
      item->FilenameType = library ? library->type : platform::REG_SZ_T;
      // A helper is enabled only when a library was read and stripping marks shortened nothing. A
      // helper with no library counts as disabled.
      item->Enabled = library && item->UnmarkedFilename().size() == item->Filename.size();
      item->CLSIDDBInfo = database_ ? database_->Find(clsid) : nullptr;
      resolveCaption(*item);
      bhos_.Add(std::move(item));
    }
  }
  // The enabled store is walked first, then the disabled one. A control's Enabled comes from the
  // store it was found in, not from its library.
  for (const bool enabled : {true, false}) {
    const std::string_view listKey = enabled ? kCodeStoreKey : kCodeStoreDisabledKey;
    for (const KeyPlace& place : keyPlaces(target, scope, false, listKey)) {
      const scan::RegistryLocation& at = place.location;
      const std::string root = installationRoot(at.keyPath, listKey);
      for (const std::string& clsid : registry.subkeys(at.root, at.keyPath, at.view)) {
        auto item = std::make_unique<TDPFItem>();
        item->CLSID = clsid;
        item->Enabled = enabled;
        // Both store keys are kept with the same root, so OwnKey and SetDPFEnabled can move the
        // control between them.
        item->RegistryKey = root + std::string(kCodeStoreKey);
        item->RegistryKeyDisabled = root + std::string(kCodeStoreDisabledKey);
        item->RegistryKeyClasses = root + "SOFTWARE\\Classes\\CLSID";
        item->View = at.view;
        item->ViewMark = place.viewMark;
        const std::string own = at.keyPath + "\\" + clsid;
        item->DPFCaption = stringOf(registry, at, own).value_or("");
        item->Codebase = stringOf(registry, at, own + "\\DownloadInformation", "CODEBASE").value_or("");
        item->InstallerFile = stringOf(registry, at, own + "\\DownloadInformation", "INF").value_or("");
        fillClass(*item, at);
        item->CLSIDDBInfo = database_ ? database_->Find(clsid) : nullptr;
        resolveCaption(*item);
        dpfs_.Add(std::move(item));
      }
    }
  }
}

// Reads the library afresh from the target instead of using Filename. The disabled mark is added
// after stripping both marks, so enabling "x.dll__TarvexKVDisabled" writes "x.dll", and disabling
// "x.dll" writes "x.dll__BHODemonDisabled".
ToolChange TCLSIDManager::SetBHOEnabled(platform::WindowsTarget& target, const ToolBackups& backups,
                                        std::size_t index, bool enabled) {
  TBHOItem& item = bhos_[index];
  RegistryEdit change(target, backups, (enabled ? "Enabling " : "Disabling ") + item.CLSID);
  platform::Registry& registry = change.Registry();
  const RegistryPlace place{RegRoot::LocalMachine, item.ClassKey() + "\\InprocServer32", item.View};
  const std::string defaultValue;
  const auto old = registry.value(place.root, place.key, defaultValue, place.view);
  if (!old || (old->type != platform::REG_SZ_T && old->type != platform::REG_EXPAND_SZ_T))
    return ToolChange::Refused(item.CLSID + " names no library that could be marked");
  const std::string library = stripMarks(platform::regDataAsString(old->data)) + (enabled ? "" : std::string(kBhoDisabledMark));
  if (auto why = change.WriteRefusal(place); !why.empty()) return ToolChange::Refused(why);
  // The backup comes before the write; when it fails, the edit's own result is returned and
  // nothing is written.
  if (!change.Backup(place, &defaultValue, "Browser helper object")) return change.Result();
  // Copying the old value keeps its type, so REG_EXPAND_SZ data stays expandable.
  platform::RegValue written = *old;
  written.data = platform::regStringData(library);
  ToolChange result = change.Commit([&] { registry.setValue(place.root, place.key, written, place.view); });
  if (result.done) {
    item.Filename = library;
    item.Enabled = enabled;
  }
  return result;
}

// The helper's list key is deleted on the target, but the item stays in bhos_ until the next
// Refresh.
ToolChange TCLSIDManager::RemoveBHO(platform::WindowsTarget& target, const ToolBackups& backups, std::size_t index) {
  const TBHOItem& item = bhos_[index];
  RegistryEdit change(target, backups, "Removing " + item.CLSID);
  return change.DeleteKey({RegRoot::LocalMachine, item.RegistryKey + "\\" + item.CLSID, item.View},
                          "Browser helper object");
}

ToolChange TCLSIDManager::SetDPFEnabled(platform::WindowsTarget& target, const ToolBackups& backups,
                                        std::size_t index, bool enabled) {
  TDPFItem& item = dpfs_[index];
  // A control already in the requested state is reported done with no edit and no backup.
  if (item.Enabled == enabled) return {true, {}, {}};
  RegistryEdit change(target, backups, (enabled ? "Enabling " : "Disabling ") + item.CLSID);
  const RegistryPlace to{RegRoot::LocalMachine,
                         (enabled ? item.RegistryKey : item.RegistryKeyDisabled) + "\\" + item.CLSID, item.View};
  // The source is OwnKey, which follows the current Enabled, so Enabled must still name the store
  // the key is in. It flips only after the move succeeds.
  ToolChange result = change.MoveKey({RegRoot::LocalMachine, item.OwnKey(), item.View}, to, "ActiveX control");
  if (result.done) item.Enabled = enabled;
  return result;
}

// Deletes from whichever store OwnKey points to, as Enabled says; the item stays in dpfs_.
ToolChange TCLSIDManager::RemoveDPF(platform::WindowsTarget& target, const ToolBackups& backups, std::size_t index) {
  const TDPFItem& item = dpfs_[index];
  RegistryEdit change(target, backups, "Removing " + item.CLSID);
  return change.DeleteKey({RegRoot::LocalMachine, item.OwnKey(), item.View}, "ActiveX control");
}

}  // namespace kv::tools
