/*
 * Implements the Opera immunizers. The shared base gives each Opera profile found by the browser
 * manager one INI file, and its Check, Immunize and Undo each call the base-class version before
 * the subclass Run with the matching action. Each Run reads the profile's file through Read, edits
 * the text in memory and counts every listed item. It writes the file back through Write only when
 * something changed, and a failed write counts the items it changed back the other way. The
 * plug-in immunizer keys entries by file name in one section, while the content immunizer rebuilds
 * the URL filter's exclude list as a whole.
 */
#include "immunize/opera_immunizers.h"

#include <algorithm>

namespace kv::immunize {

namespace {

constexpr std::string_view kPluginsSection = "Plugins to Ignore";
constexpr std::string_view kBackupSection = "TarvexKV Backup";

std::string excludeLine(const std::string& url) { return url.ends_with('/') ? url + "*" : url; }

// Returns everything up to and including the last backslash, so "C:\Opera\cookies4.dat" gives
// "C:\Opera\". A path with no backslash gives an empty string, which leaves the file name appended
// later without a folder.
std::string folderOf(const std::string& path) {
  const auto cut = path.rfind('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Reports the whole target as unprotected: nothing protected, and the unprotected count equal to
// the total.
void noneProtected(ImmunizeCounts& counts) {
  counts.protectedCount = 0;
  counts.unprotectedCount = counts.total;
}

}  // namespace

// Only the pointer detailLabel is kept, so it must outlive the immunizer; the subclasses pass
// string literals.
TOperaImmunizerBase::TOperaImmunizerBase(const platform::WindowsTarget& target, browsers::BrowserSet browsers,
                                         TRequiredData required, const char* detailLabel)
    : TCustomImmunizer(required), fileOps_(target.drives()), manager_(target, browsers), detailLabel_(detailLabel) {}

// The index goes through at(), so an index past the manager's profiles throws std::out_of_range.
std::string TOperaImmunizerBase::GetTargetName(int index) const {
  return manager_.FProfiles().at(index).BrowserCaption(true);
}

std::string TOperaImmunizerBase::GetTargetDetails(int index) const {
  return manager_.FProfiles().at(index).ProfileName + " (" + detailLabel_ + ")";
}

// A missing file gives nullopt without a noted failure, while any other read error is noted. Run
// uses LastFailure to tell these two cases apart. The bytes are taken as text unchanged.
std::optional<IniText> TOperaImmunizerBase::Read(int target) {
  const auto bytes = fileOps_.readFile(files_.at(target));
  if (!bytes) {
    if (bytes.error().code != std::errc::no_such_file_or_directory) NoteFailure(bytes.error().message());
    return std::nullopt;
  }
  return IniText(std::string_view(reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size()));
}

bool TOperaImmunizerBase::Write(int target, const IniText& ini) {
  // On failure the error message is noted and false is returned, so Run can undo its counts.
  const auto written = fileOps_.replaceFile(files_.at(target), ini.Text());
  if (!written) NoteFailure(written.error().message());
  return static_cast<bool>(written);
}

// A profile that has no plugin-ignore.ini of its own but has one in its defaults folder works on
// the defaults file. In every other case, including when neither file exists, it works on its own
// file, which immunize can create. The list holds one file per profile in FProfiles order, so
// target indexes match the manager's profiles.
TOperaPluginsImmunizer::TOperaPluginsImmunizer(const platform::WindowsTarget& target, const ImmunizeSettings&)
    : TOperaImmunizerBase(target, {browsers::bOperaApp}, TRequiredData::rfPluginFilenames, "Plugins") {
  std::vector<std::string> files;
  for (const auto& profile : Manager().FProfiles()) {
    const std::string own = profile.ProfileLocation + "plugin-ignore.ini";
    const std::string defaults = profile.ProfileLocation + "defaults\\plugin-ignore.ini";
    const bool useDefaults = fileOps_.state(own) != platform::PathState::Exists &&
                             fileOps_.state(defaults) == platform::PathState::Exists;
    files.push_back(useDefaults ? defaults : own);
  }
  SetFiles(std::move(files));
}

// The base-class step runs first and Run counts afterwards.
void TOperaImmunizerBase::Check(int target, ImmunizeCounts& counts) {
  TCustomImmunizer::Check(target, counts);
  Run(target, ImmunizeAction::check, counts);
}

void TOperaImmunizerBase::Immunize(int target, ImmunizeCounts& counts) {
  TCustomImmunizer::Immunize(target, counts);
  Run(target, ImmunizeAction::immunize, counts);
}

void TOperaImmunizerBase::Undo(int target, ImmunizeCounts& counts) {
  TCustomImmunizer::Undo(target, counts);
  Run(target, ImmunizeAction::undo, counts);
}

void TOperaPluginsImmunizer::Run(int target, ImmunizeAction action, ImmunizeCounts& counts) {
  auto ini = Read(target);
  if (!ini) {
    // Without a file, check and undo report nothing protected. Immunize starts from an empty text,
    // unless the read failed for a reason other than a missing file.
    if (action != ImmunizeAction::immunize || !LastFailure().empty()) return noneProtected(counts);
    ini.emplace("");
  }
  bool changed = false;
  // The user's own list, kept once before the first change.
  if (!ini->HasSection(kBackupSection)) {
    // AppendLine adds to the end of the text, so the copied lines follow the new header and form
    // the backup section. Adding them marks the file as changed so that it gets written.
    ini->AppendLine("[" + std::string(kBackupSection) + "]");
    for (const auto& line : ini->SectionLines(kPluginsSection)) ini->AppendLine(line);
    changed = true;
  }
  unsigned done = 0;
  const int count = static_cast<int>(FItems.size());
  for (int i = 0; i < count; ++i) {
    DoProgress(target, i, count);
    const std::string name = entryName(FItems[i]);
    const bool present = ini->Value(kPluginsSection, name).has_value();
    switch (action) {
      case ImmunizeAction::check:
        if (present) countProtected(counts);
        break;
      case ImmunizeAction::immunize:
        if (!present) {
          ini->SetValue(kPluginsSection, name, entryValue(FItems[i]));
          ++done;
        }
        // Every item counts as protected, whether it was added now or was already there; done
        // counts only the new ones.
        countProtected(counts);
        break;
      case ImmunizeAction::undo:
        // Every item counts as unprotected; done counts only the entries actually deleted.
        if (ini->DeleteValue(kPluginsSection, name)) ++done;
        countUnprotected(counts);
        break;
    }
  }
  // Names on the undo list are deleted in every action. DeleteValue is written before "|| changed"
  // so that it still runs once changed is already true.
  for (const auto& name : UndoItemNames()) changed = ini->DeleteValue(kPluginsSection, name) || changed;
  // Nothing was added or removed, so the file is left as it was.
  if (!changed && done == 0) return;
  if (Write(target, *ini)) return;
  // The file on disk still holds the old state, so each of the done items is counted again the
  // other way. For example, after 3 new names fail to be written, immunize counts 3 unprotected.
  for (unsigned i = 0; i < done; ++i) {
    if (action == ImmunizeAction::immunize) countUnprotected(counts);
    else countProtected(counts);
  }
}

TOperaContentImmunizer::TOperaContentImmunizer(const platform::WindowsTarget& target, const ImmunizeSettings&)
    : TOperaImmunizerBase(target, {browsers::bOpera, browsers::bOpera7}, TRequiredData::rfURLs, "Content") {
  std::vector<std::string> files;
  // urlfilter.ini is placed in the folder of the profile's cookie store.
  for (const auto& profile : Manager().FProfiles())
    files.push_back(folderOf(profile.StorePath[browsers::ctCookies]) + "urlfilter.ini");
  SetFiles(std::move(files));
}

void TOperaContentImmunizer::Run(int target, ImmunizeAction action, ImmunizeCounts& counts) {
  auto ini = Read(target);
  if (!ini) {
    if (action != ImmunizeAction::immunize || !LastFailure().empty()) return noneProtected(counts);
    ini.emplace("");
  }
  // The setting is added only when it is absent, so an existing value, even 0, stays. This edit
  // and the include section below do not set changed, so they reach the disk only together with
  // another change.
  if (!ini->Value("prefs", "prioritize excludelist")) ini->SetValue("prefs", "prioritize excludelist", "1");
  if (!ini->HasSection("include")) {
    ini->AppendLine("");
    ini->AppendLine("[include]");
    ini->AppendLine("*");
  }
  // The exclude lines are edited as a copy, and the section is rebuilt from this copy at the end.
  // remove and has compare whole lines exactly, with case counting, and remove drops only the
  // first match.
  std::vector<std::string> excludes = ini->SectionLines("exclude");
  const auto remove = [&](const std::string& line) {
    const auto found = std::find(excludes.begin(), excludes.end(), line);
    if (found == excludes.end()) return false;
    excludes.erase(found);
    return true;
  };
  const auto has = [&](const std::string& line) {
    return std::find(excludes.begin(), excludes.end(), line) != excludes.end();
  };
  bool changed = false;
  // URLs on the undo list are removed in every action; remove runs before "|| changed" so that it
  // is never skipped.
  for (const auto& url : UndoItemNames()) changed = remove(excludeLine(url)) || changed;
  unsigned done = 0;
  // The URL list comes as "URL=product": each entry's name is its URL.
  const auto urls = ItemNames();
  const int count = static_cast<int>(urls.size());
  for (int i = 0; i < count; ++i) {
    DoProgress(target, i, count);
    const std::string line = excludeLine(urls[i]);
    switch (action) {
      case ImmunizeAction::check:
        if (has(line)) countProtected(counts);
        break;
      case ImmunizeAction::immunize:
        // A bare folder URL gives way to the pattern covering what is below it.
        if (line != urls[i]) changed = remove(urls[i]) || changed;
        if (!has(line)) {
          excludes.push_back(line);
          ++done;
        }
        countProtected(counts);
        break;
      case ImmunizeAction::undo:
        if (remove(line)) ++done;
        countUnprotected(counts);
        break;
    }
  }
  if (!changed && done == 0) return;
  // The section is erased and appended again at the end of the text, so the kept lines keep their
  // order and new lines follow them.
  ini->EraseSection("exclude");
  ini->AppendLine("");
  ini->AppendLine("[exclude]");
  for (auto& line : excludes) ini->AppendLine(std::move(line));
  if (Write(target, *ini)) return;
  // The file is unchanged on disk, so each of the done items is counted back the other way, as in
  // the plug-in immunizer.
  for (unsigned i = 0; i < done; ++i) {
    if (action == ImmunizeAction::immunize) countUnprotected(counts);
    else countProtected(counts);
  }
}

}  // namespace kv::immunize
