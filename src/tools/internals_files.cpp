/*
 * Decides whether the files named by registry entries exist on the target. Exists and
 * FileOrFolderExists accept only full paths and set a sticky unknown flag when the state cannot be
 * told, which Begin clears before each entry. The constructor builds the search folders from the
 * PATH of the chosen environment plus the Windows and System32 folders. CommandLineFile and
 * UninstallerPresent reduce a command line through the free helpers RundllLibrary and
 * WithoutQuotesAndArguments, expand variables and search those folders, testing each candidate
 * with Exists.
 */
#include "tools/internals_files.h"

#include <algorithm>
#include <cctype>

#include "platform/text_codec.h"

namespace kv::tools {
namespace {

using platform::PathState;
using platform::startsWithNoCase;

// A drive path such as "C:\x" or a path starting with "\\"; "C:x" and "\x" are not full.
bool isFullPath(std::string_view text) {
  return (text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
          text[2] == '\\') ||
         text.starts_with("\\\\");
}

std::string upper(std::string_view text) {
  std::string out(text);
  // Upper-cases byte by byte with std::toupper, so only the C locale's letters change.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

std::string withBackslash(std::string folder) {
  if (!folder.ends_with('\\')) folder += '\\';
  return folder;
}

// The PATH text split at ";" and at blanks, as the folder list has always
// been made; a folder with a blank is kept whole as well, so that
// "C:\Program Files\Tools" is still searched.
std::vector<std::string> pathFolders(std::string_view path) {
  std::vector<std::string> folders;
  const auto add = [&](std::string_view folder) {
    if (isFullPath(folder)) folders.push_back(withBackslash(std::string(folder)));
  };
  // "C:\A B;D:\X" gives "C:\A B\", then "C:\A\" from its first blank-separated part ("B" is not a
  // full path), then "D:\X\".
  while (!path.empty()) {
    const auto semicolon = path.find(';');
    const std::string_view item = path.substr(0, semicolon);
    add(item);
    if (item.find(' ') != std::string_view::npos) {
      std::string_view rest = item;
      while (!rest.empty()) {
        const auto blank = rest.find(' ');
        add(rest.substr(0, blank));
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
      }
    }
    path = semicolon == std::string_view::npos ? std::string_view() : path.substr(semicolon + 1);
  }
  return folders;
}

// Whether `text` may follow a search folder: a bare name or a relative
// path, never a path of its own.
bool isRelative(std::string_view text) {
  return !text.empty() && text.find(':') == std::string_view::npos && !text.starts_with('\\');
}

bool isRundllLine(std::string_view text) {
  // Compares only the first eight characters, so "rundll32.exe shell32.dll,X" also counts.
  return upper(text.substr(0, 8)) == "RUNDLL32" && text.find(' ') != std::string_view::npos;
}

}  // namespace

// "\"C:\a b\x.exe\" /s" gives "C:\a b\x.exe", and a missing closing quote keeps the rest;
// "C:\x.exe /s" is cut to "C:\x.exe".
std::string WithoutQuotesAndArguments(std::string_view text) {
  if (text.starts_with('"')) {
    text.remove_prefix(1);
    return std::string(text.substr(0, text.find('"')));
  }
  const auto exe = upper(text).find("EXE ");
  return std::string(exe == std::string::npos ? text : text.substr(0, exe + 3));
}

std::string RundllLibrary(std::string_view text) {
  if (!isRundllLine(text)) return std::string(text);
  // "rundll32 shell32.dll,Control_RunDLL" gives "shell32.dll"; without a comma the rest of the
  // line is kept.
  text.remove_prefix(text.find(' ') + 1);
  return std::string(text.substr(0, text.find(',')));
}

InternalsFiles::InternalsFiles(const TargetFiles& files, std::string sid, ListedFiles* listed)
    : files_(files),
      listed_(listed),
      sid_(std::move(sid)),
      windowsFolder_(withBackslash(files.target().systemRoot())),
      systemFolder_(windowsFolder_ + "System32\\") {
  const auto environment = files.target().environment(sid_);
  // A later PATH entry that matches without case replaces the folders of an earlier one.
  for (const auto& [name, value] : environment)
    if (platform::equalsNoCase(name, "Path")) searchFolders_ = pathFolders(value);
  // Both folders are searched after every PATH folder.
  searchFolders_.push_back(windowsFolder_);
  searchFolders_.push_back(systemFolder_);
}

bool InternalsFiles::Exists(std::string_view text) {
  if (!isFullPath(text)) return false;
  // The shared listing answers when given; otherwise the files are asked directly.
  const PathState state = listed_ ? listed_->fileState(text) : files_.fileState(text);
  if (state == PathState::Unknown) unknown_ = true;
  return state == PathState::Exists;
}

bool InternalsFiles::FileOrFolderExists(std::string_view text) {
  if (!isFullPath(text)) return false;
  const PathState state = files_.ops().state(text);
  if (state == PathState::Unknown) unknown_ = true;
  return state == PathState::Exists;
}

std::string InternalsFiles::Expanded(std::string_view text) const { return files_.target().expand(text, sid_); }

// Each form of the line is tried in turn: as given, reduced to its library or program, cut after
// ".EXE", given ".exe" when it has no dot, expanded, and finally joined to each search folder.
std::string InternalsFiles::CommandLineFile(std::string_view commandLine) {
  std::string text(commandLine);
  if (Exists(text)) return text;
  text = RundllLibrary(text);
  text = WithoutQuotesAndArguments(text);
  if (Exists(text)) return text;
  if (const auto exe = upper(text).find(".EXE"); exe != std::string::npos && Exists(text.substr(0, exe + 4)))
    return text.substr(0, exe + 4);
  if (text.find('.') == std::string::npos && !Exists(text)) text += ".exe";
  if (text.find('%') != std::string::npos) text = Expanded(text);
  if (Exists(text)) return text;
  // A path with a drive or a leading backslash that was not found is never joined to a search
  // folder.
  if (!isRelative(text)) return {};
  std::vector<std::string> folders = searchFolders_;
  // The Windows "system" folder is searched only here, after the shared search folders.
  folders.push_back(windowsFolder_ + "system\\");
  for (const std::string& folder : folders) {
    if (Exists(folder + text)) return folder + text;
    if (Exists(folder + text + ".exe")) return folder + text + ".exe";
  }
  return {};
}

bool InternalsFiles::UninstallerPresent(std::string_view uninstallString) {
  const std::string text(uninstallString);
  if (!CommandLineFile(text).empty() || ExistsOrExe(text)) return true;
  // A line starting with "MSIEXEC.EXE", in any case, counts as present without any file lookup.
  if (upper(text.substr(0, 11)) == "MSIEXEC.EXE") return true;
  if (isRundllLine(text) && ExistsOrExe(RundllLibrary(text))) return true;
  if (ExistsOrExe(WithoutQuotesAndArguments(text))) return true;
  if (ExistsOrExe(text.substr(0, text.find(' ')))) return true;
  if (ExistsOrExe(Expanded(text))) return true;
  // Only a relative text is joined to the search folders, which leave out the extra "system"
  // folder CommandLineFile adds.
  return isRelative(text) && std::any_of(searchFolders_.begin(), searchFolders_.end(),
                     [&](const std::string& folder) { return ExistsOrExe(folder + text); });
}

}  // namespace kv::tools
